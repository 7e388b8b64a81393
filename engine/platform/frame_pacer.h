// How long the windowed loop's frames last: the game's target frame rate, and,
// where the swap does not wait for the display (a virtual display, a driver
// that ignores vertical sync), no faster than the display refreshes (60 a
// second when it does not say), so a window that waits for nothing does not
// draw pictures nobody sees. Plain arithmetic over the frames' durations, so
// it is the same in every build.
#pragma once

#include <array>
#include <cstddef>

namespace engine {

class FramePacer {
public:
    // The rate assumed for a display that does not say.
    static constexpr int kUnknownRefreshRate = 60;
    // Frames judged together, and the share of a refresh that a frame whose
    // swap waits for the display lasts at least.
    static constexpr size_t kFramesJudged = 16;
    static constexpr double kWaitingShare = 0.9;

    // `refreshRate`: the display's, in frames a second; 0 or less when unknown.
    explicit FramePacer(int refreshRate = 0) { SetRefreshRate(refreshRate); }
    void SetRefreshRate(int refreshRate);
    int RefreshRate() const { return _refreshRate; }

    // Seconds from the start of the last frame to the end of its swap: its
    // work and its swap, without the sleep that paces it.
    void FrameDrawn(double seconds);
    // Whether the swap waits for the display: the middle of the last frames
    // lasts about a refresh or more (a frame slower than the refresh needs no
    // cap either). False until enough frames were seen, so a start is capped
    // rather than spinning (a cap that a waiting swap meets anyway).
    bool SwapWaits() const;

    // Seconds from one frame's start to the next: 1/target (0 for no target),
    // or a refresh when the swap does not wait and the refresh is the slower.
    double FrameSeconds(int targetFrameRate) const;

private:
    int _refreshRate = kUnknownRefreshRate;
    std::array<double, kFramesJudged> _frames{};
    size_t _seen = 0;
};

}  // namespace engine
