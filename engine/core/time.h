// The runtime's clock: one value per frame, advanced before the frame runs.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    // Seconds of scaled time this frame (unscaled × time scale).
    float DeltaTime() const { return _deltaTime; }
    // Seconds of real frame time (after the runtime's clamp).
    float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
    float TimeScale() const { return _timeScale; }
    // 0 or more; a negative (or not-a-number) scale stops the clock.
    void SetTimeScale(float scale) { _timeScale = scale >= 0 ? scale : 0; }
    // Seconds since the first frame, scaled and unscaled.
    double Elapsed() const { return _elapsed; }
    double UnscaledElapsed() const { return _unscaledElapsed; }
    // Number of the frame being run; 0 before the first frame.
    uint64_t FrameCount() const { return _frameCount; }

    // Frames per second the windowed loop aims at; 0 or less means uncapped.
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

    // Longest frame the runtime accepts, so a stall does not teleport anything.
    static constexpr float kMaxFrameSeconds = 1.0f / 3.0f;

    // Called by the runtime at the start of each frame.
    // Seconds below 0 (a clock that went back) or not a number count as 0, so
    // one bad reading cannot poison every elapsed time after it.
    void BeginFrame(float unscaledSeconds) {
        if (!(unscaledSeconds > 0)) unscaledSeconds = 0;
        if (unscaledSeconds > kMaxFrameSeconds) unscaledSeconds = kMaxFrameSeconds;
        _unscaledDeltaTime = unscaledSeconds;
        _deltaTime = unscaledSeconds * _timeScale;
        _elapsed += _deltaTime;
        _unscaledElapsed += _unscaledDeltaTime;
        ++_frameCount;
    }

private:
    float _deltaTime = 0.0f;
    float _unscaledDeltaTime = 0.0f;
    float _timeScale = 1.0f;
    double _elapsed = 0.0;
    double _unscaledElapsed = 0.0;
    uint64_t _frameCount = 0;
    int _targetFrameRate = -1;
};

}  // namespace engine
