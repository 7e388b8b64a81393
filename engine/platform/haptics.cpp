#include "engine/platform/haptics.h"

#include "engine/core/trace.h"

namespace engine {

const char* HapticName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light:
            return "light";
        case HapticImpact::Medium:
            return "medium";
        case HapticImpact::Heavy:
            return "heavy";
    }
    return "light";
}

void Haptics::Play(HapticImpact impact) {
    ++_counts[static_cast<int>(impact)];
    // The record is built only for a trace that is written: playing stays free of allocations.
    if (_trace.Active()) {
        if (_enabled)
            _trace.Record("haptic", {{"impact", HapticName(impact)}});
        else
            _trace.Record("haptic", {{"impact", HapticName(impact)}, {"felt", false}});
    }
    if (_enabled && onPlay) onPlay(impact);
}

}  // namespace engine
