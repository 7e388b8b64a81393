// Vector maths for the runtime and the game: GLM types under short names,
// and the few helpers both layers need (Euler angles in degrees, zero tests).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // linear RGBA, each 0..1

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last),
// the usual order for a y-up world.
Quat EulerDegrees(Vec3 degrees);

// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 ToEulerDegrees(Quat rotation);

// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
// Identity when `forward` is (near) zero.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

inline float SqrMagnitude(Vec2 v) {
    return v.x * v.x + v.y * v.y;
}
inline float SqrMagnitude(Vec3 v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// A vector whose squared length is below this counts as the zero vector.
constexpr float kZeroVectorSqrEpsilon = 9.9999994e-11f;

}  // namespace engine
