#include "engine/animation/animation_clips.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

namespace {

constexpr float kTau = glm::two_pi<float>();
constexpr float kPi = glm::pi<float>();

BonePose& At(Pose& pose, Bone bone) {
    return pose[static_cast<size_t>(bone)];
}

// Degrees about the part's own axes: x swings forward and back, y turns, z
// lifts sideways.
Quat Turn(float pitch, float yaw, float roll) {
    return EulerDegrees(Vec3(pitch, yaw, roll));
}

// Breathing: the body rises a centimetre, the head nods a little, the arms
// drift off the sides.
void SampleIdle(float s, Pose& p) {
    const float breath = std::sin(kTau * s / 3.0f);
    At(p, Bone::Body).position.y = 0.012f * breath;
    At(p, Bone::Head).rotation = Turn(1.5f * std::sin(kTau * s / 3.0f - 0.5f), 0, 0);
    const float lift = 1.5f + 1.5f * breath;
    At(p, Bone::ArmL).rotation = Turn(0, 0, -lift);
    At(p, Bone::ArmR).rotation = Turn(0, 0, lift);
}

// One stride each way per loop: legs and arms swing opposite, the body bobs
// twice and twists with the hips, the head holds against it.
void SampleWalk(float s, Pose& p) {
    const float phase = kTau * s / 0.8f;
    const float swing = std::sin(phase);
    At(p, Bone::LegL).rotation = Turn(30.0f * swing, 0, 0);
    At(p, Bone::LegR).rotation = Turn(-30.0f * swing, 0, 0);
    At(p, Bone::ArmL).rotation = Turn(-25.0f * swing, 0, 0);
    At(p, Bone::ArmR).rotation = Turn(25.0f * swing, 0, 0);
    At(p, Bone::Body).position.y = 0.04f * (0.5f - 0.5f * std::cos(2.0f * phase));
    At(p, Bone::Body).rotation = Turn(0, 4.0f * swing, 0);
    At(p, Bone::Head).rotation = Turn(0, -3.0f * swing, 0);
}

// Arms raised over the shoulders and reaching back, as if steadying a stack
// carried on the back; they sway a little with the load.
void SampleCarry(float s, Pose& p) {
    const float sway = std::sin(kTau * s / 1.6f);
    At(p, Bone::ArmL).rotation = Turn(155.0f + 3.0f * sway, 0, -10.0f);
    At(p, Bone::ArmR).rotation = Turn(155.0f - 3.0f * sway, 0, 10.0f);
}

// A hop of 35 cm with both arms flung up, legs tucked, looking up; back at
// rest when the clip ends.
void SampleExcited(float s, Pose& p) {
    const float u = s / 0.8f;
    const float up = std::sin(kPi * u);
    At(p, Bone::Body).position.y = 0.35f * 4.0f * u * (1.0f - u);
    At(p, Bone::ArmL).rotation = Turn(0, 0, -150.0f * up);
    At(p, Bone::ArmR).rotation = Turn(0, 0, 150.0f * up);
    At(p, Bone::LegL).rotation = Turn(15.0f * up, 0, 0);
    At(p, Bone::LegR).rotation = Turn(15.0f * up, 0, 0);
    At(p, Bone::Head).rotation = Turn(-8.0f * up, 0, 0);
}

// A guest waiting: weight shifts from foot to foot, the head looks around.
void SampleGuestIdle(float s, Pose& p) {
    const float shift = std::sin(kTau * s / 4.0f);
    At(p, Bone::Body).rotation = Turn(0, 0, 2.5f * shift);
    At(p, Bone::Body).position.y = 0.008f * std::sin(2.0f * kTau * s / 4.0f);
    At(p, Bone::Head).rotation = Turn(0, 12.0f * std::sin(kTau * s / 4.0f + 1.0f), 0);
    At(p, Bone::ArmL).rotation = Turn(0, 0, -2.0f - 1.5f * shift);
    At(p, Bone::ArmR).rotation = Turn(0, 0, 2.0f - 1.5f * shift);
}

constexpr AnimationClip kClips[] = {
    {"idle", 3.0f, true, &SampleIdle},
    {"walk", 0.8f, true, &SampleWalk},
    {"carry", 1.6f, true, &SampleCarry},
    {"excited", 0.8f, false, &SampleExcited},
    {"guest_idle", 4.0f, true, &SampleGuestIdle},
};

}  // namespace

int BoneIndex(std::string_view name) {
    for (int i = 0; i < kBoneCount; ++i)
        if (kBoneNames[static_cast<size_t>(i)] == name) return i;
    return -1;
}

BonePose Blend(const BonePose& a, const BonePose& b, float t) {
    return {glm::mix(a.position, b.position, t), glm::slerp(a.rotation, b.rotation, t),
            glm::mix(a.scale, b.scale, t)};
}

void AnimationClip::Sample(float seconds, Pose& out) const {
    out = Pose{};
    float s = seconds;
    if (loop) {
        // Negative time (a state played backwards) wraps too.
        s = std::fmod(s, lengthSeconds);
        if (s < 0) s += lengthSeconds;
    } else {
        s = std::clamp(s, 0.0f, lengthSeconds);
    }
    sample(s, out);
}

const AnimationClip* FindClip(std::string_view name) {
    for (const AnimationClip& clip : kClips)
        if (clip.name == name) return &clip;
    return nullptr;
}

std::span<const AnimationClip> AllClips() {
    return kClips;
}

}  // namespace engine
