/*
 * Joins a runtime, an SDL window and a renderer so that a test can draw a scene and measure the
 * pixels. Open comes first: it builds all three and hooks the renderer into the runtime's frame.
 * Draw then advances frames through that hook and copies the last one into a Picture, which can be
 * sampled without the window. ToPixels uses the same drawable size, so its points match the
 * picture's.
 */
#include "render/render_fixture.h"

#include <algorithm>
#include <cstdlib>

#include <SDL2/SDL.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "engine/core/scene.h"
#include "engine/graphics/camera.h"
#include "engine/scene/scene_manager.h"

namespace render_testing {

// Points outside the picture read the nearest edge pixel: x = -5 gives column 0. The picture must
// hold at least one pixel.
engine::Vec3 Picture::At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    // Three bytes a pixel with no padding between rows: in a picture 480 wide, (2, 1) starts at
    // byte (480 + 2) * 3 = 1446.
    const uint8_t* p =
        rgb.data() +
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return engine::Vec3(p[0], p[1], p[2]) / 255.0f;
}

// `half` of 0 reads one pixel, 1 averages nine. Near a border the clamped edge pixels count
// repeatedly, so the divisor stays the full square.
engine::Vec3 Picture::MeanAround(int x, int y, int half) const {
    engine::Vec3 sum(0.0f);
    int n = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            sum += At(x + dx, y + dy);
            ++n;
        }
    return sum / static_cast<float>(n);
}

// Compares means, not pixel by pixel, so a pattern that moves within the square without changing
// its average hardly registers. Channel differences of 0.01, 0.2 and 0.03 give 0.2.
float Picture::Difference(const Picture& a, const Picture& b, engine::Vec2 at, int half) {
    const engine::Vec3 d =
        glm::abs(a.MeanAround(static_cast<int>(at.x), static_cast<int>(at.y), half) -
                 b.MeanAround(static_cast<int>(at.x), static_cast<int>(at.y), half));
    return std::max({d.x, d.y, d.z});
}

void RenderFixture::Open(const std::string& fixture, const std::string& scene, int width,
                         int height) {
    auto options = testing_support::TestOptions(_data.Path());
    options.contentDir = std::filesystem::path(TIDYROW_TEST_FIXTURES) / fixture;
    _runtime = std::make_unique<testing_support::TestRuntime>(options);
    _window = std::make_unique<engine::SdlWindow>();
    std::string error;
    ASSERT_TRUE(_window->Open("render test", width, height, error)) << error;
    _renderer = std::make_unique<engine::render::Renderer>(Rt());
    ASSERT_TRUE(_renderer->Init(error)) << error;
    // The drawable can differ from the requested size on high-density displays, so drawing,
    // reading back and ToPixels all use this one.
    _window->DrawableSize(_width, _height);
    // The hook uses this fixture's renderer, so it must be cleared before the renderer goes;
    // TearDown does so.
    Rt().onRender = [this] {
        _renderer->Render(_width, _height, Rt().GetTime().DeltaTime());
        _renderer->EndFrame();
    };
    engine::Problems problems;
    ASSERT_TRUE(Rt().Scenes().LoadSceneFileNow(scene, problems))
        << (problems.empty() ? std::string("no scene") : problems.front().ToString());
}

Picture RenderFixture::Draw(int frames, float seconds) {
    for (int i = 0; i < frames; ++i) {
        // Events are taken off the queue and dropped, so input to the window doesn't steer a test.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        Rt().Frame(seconds);
    }
    Picture p;
    p.width = _width;
    p.height = _height;
    // Read before the swap, after which the back buffer's contents can't be relied on.
    EXPECT_TRUE(_renderer->ReadPixels(_width, _height, p.rgb));
    _window->Swap();
    return p;
}

engine::Vec2 RenderFixture::ToPixels(engine::Vec3 world) const {
    const engine::Camera* camera = engine::Camera::Main(**_runtime);
    // Without a main camera the answer lies outside the picture.
    if (!camera) return {-1.0f, -1.0f};
    const engine::Vec4 clip =
        camera->ProjectionMatrix(static_cast<float>(_width) / static_cast<float>(_height)) *
        camera->ViewMatrix() * engine::Vec4(world, 1.0f);
    const engine::Vec2 ndc = engine::Vec2(clip) / clip.w;
    // Clip space has y up and pictures have y down, hence the flip: (-1, 1) lands on (0, 0), and
    // (0, 0) on the middle.
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(_width),
            (0.5f - ndc.y * 0.5f) * static_cast<float>(_height)};
}

void RenderFixture::Keep(const Picture& picture, const std::string& name) const {
    // A variable that is set but empty counts as unset.
    const char* folder = std::getenv("TIDYROW_RENDER_SHOTS");
    const std::filesystem::path dir =
        folder && *folder ? std::filesystem::path(folder) : _data.Path();
    std::filesystem::create_directories(dir);
    const std::string file = (dir / (name + ".png")).string();
    EXPECT_NE(stbi_write_png(file.c_str(), picture.width, picture.height, 3, picture.rgb.data(),
                             picture.width * 3),
              0)
        << file;
}

// Takes things down in the reverse of Open's order, the hook first. Every step copes with members
// already released, so a test may call this itself between two Opens and the framework can still
// call it at the end.
void RenderFixture::TearDown() {
    if (_runtime) Rt().onRender = nullptr;
    _renderer.reset();
    _window.reset();
    _runtime.reset();
}

}  // namespace render_testing
