/*
 * Hooks itself into the haptics' play callback for its own lifetime and turns each impact into a
 * rumble of fixed strength and length.
 */
#include "engine/platform/sdl_haptics.h"

#include <SDL2/SDL.h>

#include "engine/platform/sdl_input.h"

namespace engine {

SdlHaptics::SdlHaptics(Haptics& haptics, SdlInput& input) : _haptics(haptics), _input(input) {
    _haptics.onPlay = [this](HapticImpact impact) { Play(impact); };
}

SdlHaptics::~SdlHaptics() {
    // The callback captures this object, so it must be gone before the object is; the Haptics must
    // still exist here.
    _haptics.onPlay = nullptr;
}

void SdlHaptics::Play(HapticImpact impact) {
    SDL_GameController* pad = _input.Gamepad();
    if (!pad) return;
    struct Rumble {
        Uint16 low, high;
        Uint32 milliseconds;
    };
    // Light is a tick, medium a bump, heavy a thud.
    static constexpr Rumble kRumbles[3] = {
        {0x2800, 0x4800, 40}, {0x6000, 0x8000, 90}, {0xD000, 0xFFFF, 160}};
    const Rumble& r = kRumbles[static_cast<int>(impact)];
    SDL_GameControllerRumble(pad, r.low, r.high, r.milliseconds);
}

}  // namespace engine
