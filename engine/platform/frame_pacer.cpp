/*
 * Keeps the last sixteen frame durations in a ring and takes their median to decide whether the
 * refresh rate must cap the loop.
 */
#include "engine/platform/frame_pacer.h"

#include <algorithm>

namespace engine {

void FramePacer::SetRefreshRate(int refreshRate) {
    _refreshRate = refreshRate > 0 ? refreshRate : kUnknownRefreshRate;
}

void FramePacer::FrameDrawn(double seconds) {
    _frames[_seen % kFramesJudged] = seconds;
    ++_seen;
}

bool FramePacer::SwapWaits() const {
    if (_seen < kFramesJudged) return false;
    std::array<double, kFramesJudged> sorted = _frames;
    std::nth_element(sorted.begin(), sorted.begin() + kFramesJudged / 2, sorted.end());
    // At 60 Hz the bar is 0.9 / 60 = 15 ms, so a median of 16.7 ms counts as waiting.
    return sorted[kFramesJudged / 2] >= kWaitingShare / _refreshRate;
}

double FramePacer::FrameSeconds(int targetFrameRate) const {
    const double target = targetFrameRate > 0 ? 1.0 / targetFrameRate : 0.0;
    if (SwapWaits()) return target;
    return std::max(target, 1.0 / _refreshRate);
}

}  // namespace engine
