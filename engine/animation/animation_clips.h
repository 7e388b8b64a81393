// Our clips are procedural: each one is a function of time that poses the six
// named parts of the hero's and guests' models ("Body", "Head", "ArmL",
// "ArmR", "LegL", "LegR"). A pose is an offset from each part's rest pose, so
// the same clip fits any model built from those parts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

enum class Bone : uint8_t { Body, Head, ArmL, ArmR, LegL, LegR };
constexpr int kBoneCount = 6;
// The child names the animator drives, by Bone.
constexpr std::array<std::string_view, kBoneCount> kBoneNames{"Body", "Head", "ArmL",
                                                              "ArmR", "LegL", "LegR"};

// A set of bones, bit (1 << Bone).
using BoneMask = uint8_t;
constexpr BoneMask kAllBones = (1u << kBoneCount) - 1;

// The Bone of a child name; -1 for other names.
int BoneIndex(std::string_view name);

// An offset from a part's rest pose: rest position + position, rest rotation ×
// rotation (in the part's local frame), rest scale × scale.
struct BonePose {
    Vec3 position{0.0f};  // metres
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1.0f};
};
using Pose = std::array<BonePose, kBoneCount>;

// `a` at t = 0, `b` at t = 1, linear in between (rotations by the short arc).
BonePose Blend(const BonePose& a, const BonePose& b, float t);

struct AnimationClip {
    std::string_view name;  // as written in controller files
    float lengthSeconds;    // one loop, or the whole clip
    bool loop;              // otherwise the last pose holds once the clip ends
    // Writes the offsets at `seconds` (0 ≤ seconds ≤ lengthSeconds) into `out`,
    // which starts as rest (all offsets zero).
    void (*sample)(float seconds, Pose& out);

    // The pose at `seconds` since the clip began (wrapped or held as the clip says).
    void Sample(float seconds, Pose& out) const;
};

// The clip with that name, or null.
const AnimationClip* FindClip(std::string_view name);
// Every clip, for messages that list the choices.
std::span<const AnimationClip> AllClips();

}  // namespace engine
