#include "engine/platform/haptics.h"

#include "engine/core/trace.h"

namespace engine {

const char* HapticName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light: return "light";
        case HapticImpact::Medium: return "medium";
        case HapticImpact::Heavy: return "heavy";
    }
    return "light";
}

void Haptics::Play(HapticImpact impact) {
    ++_counts[static_cast<int>(impact)];
    _trace.Record("haptic", {{"impact", HapticName(impact)}});
    if (onPlay) onPlay(impact);
}

}  // namespace engine
