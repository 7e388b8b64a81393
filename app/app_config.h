// What the command line asked for; shared by the headless and windowed loops.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/runtime.h"

namespace app {

struct AppConfig {
    engine::RuntimeOptions runtime;
    int startScene = 0;             // --scene
    std::optional<int> frames;      // --frames
    std::optional<double> seconds;  // --seconds
    float dt = 1.0f / 60.0f;        // --dt (headless fixed step)
    std::string inputScript;        // --input
    bool autoplay = false;          // --autoplay
    int levels = 1;                 // --levels (with --autoplay)
    bool buyNothing = false;        // --buy-nothing (with --autoplay)
    std::string dumpFile;           // --dump
    // --dump-at (headless, with --dump): game times, rising, at which the run also
    // writes the dump, to FILE's name with ".1", ".2"... before its extension.
    std::vector<double> dumpAt;
    std::string screenshotFile;  // --screenshot (windowed)
    // --fixed-step (windowed): each frame is --dt of game time and loads finish
    // in the frame that asks, as headless, so a scripted run repeats its trace.
    bool fixedStep = false;
    // --frame-time (headless): the frames' mean wall time on stdout at the end
    // (neither logged nor traced, so the trace stays the run's own).
    bool frameTime = false;
    // --window (windowed): portrait, like the phones the game is made for; shrunk to fit smaller
    // screens.
    int windowWidth = 540;
    int windowHeight = 960;
    // --screen (headless): the screen the interface is laid out on for the dump.
    int screenWidth = 540;
    int screenHeight = 960;
};

// Makes the runtime for a run: registers engine and game types, reads the
// build list, runs the start-up hooks and loads the start scene. Null with a
// message (one line per problem) when any of that fails.
std::unique_ptr<engine::Runtime> Boot(const AppConfig& config, std::string& error);

// The windowed game (window, renderer, SDL input). Returns the exit code.
// Defined only in the windowed build, in the window module the executable
// opens for a windowed run.
int RunWindowed(const AppConfig& config);

}  // namespace app
