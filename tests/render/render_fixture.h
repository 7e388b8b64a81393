// A real window and renderer round a fresh runtime, for tests that look at
// pixels: load a fixture scene, draw, read the picture back, keep it as a PNG
// for a person to look at. Needs a display (the tests run under xvfb-run).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "support/test_runtime.h"

namespace render_testing {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first

    engine::Vec3 At(int x, int y) const;
    // Mean colour (0..1) of the square of side 2·half+1 round (x, y), y down.
    engine::Vec3 MeanAround(int x, int y, int half) const;
    // Largest per-channel difference of the two pictures' means round a point.
    static float Difference(const Picture& a, const Picture& b, engine::Vec2 at, int half);
};

class RenderFixture : public ::testing::Test {
protected:
    // Opens the window (`width` × `height`) and loads `scene` from the fixture
    // content folder tests/fixtures/<fixture>; fails the test on any problem.
    void Open(const std::string& fixture, const std::string& scene, int width, int height);
    engine::Runtime& Rt() { return **_runtime; }
    engine::render::Renderer& GetRenderer() { return *_renderer; }

    // Runs `frames` frames of `seconds` each, drawing every one, and reads the last.
    Picture Draw(int frames = 1, float seconds = 1.0f / 60.0f);
    // Where a world point lands in the last picture, pixels from the top left.
    engine::Vec2 ToPixels(engine::Vec3 world) const;
    // Keeps the picture as <shots folder>/<name>.png (TIDYROW_RENDER_SHOTS, else the temp folder).
    void Keep(const Picture& picture, const std::string& name) const;

    void TearDown() override;

private:
    testing_support::TempDir _data;
    std::unique_ptr<testing_support::TestRuntime> _runtime;
    std::unique_ptr<engine::SdlWindow> _window;
    std::unique_ptr<engine::render::Renderer> _renderer;
    int _width = 0, _height = 0;
};

}  // namespace render_testing
