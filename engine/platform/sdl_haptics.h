// Plays the runtime's haptic impacts on the first attached gamepad's rumble
// (light, medium, heavy: short and soft to long and strong). Windowed build only.
#pragma once

#include "engine/platform/haptics.h"

namespace engine {

class SdlInput;

class SdlHaptics {
public:
    // Sets haptics.onPlay; the destructor clears it again.
    SdlHaptics(Haptics& haptics, SdlInput& input);
    ~SdlHaptics();
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    // Rumbles the gamepad if one is attached; nothing otherwise.
    void Play(HapticImpact impact);

private:
    Haptics& _haptics;
    SdlInput& _input;
};

}  // namespace engine
