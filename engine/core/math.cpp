#include "engine/core/math.h"

#include <cmath>

namespace engine {

Quat EulerDegrees(Vec3 degrees) {
    const Vec3 r = degrees * kDegToRad;
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 ToEulerDegrees(Quat q) {
    // Inverse of qy * qx * qz. Yaw and pitch come from the forward vector (pitch
    // through atan2: asin loses its precision near straight up and down); roll
    // from what is left once yaw is undone, so the three always rebuild the
    // rotation even where yaw alone is poorly defined.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[column][row]
    const float sinX = -m[2][1];
    const float cosX = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
    float x, y, z;
    if (cosX > 1e-5f) {
        x = std::atan2(sinX, cosX);
        y = std::atan2(m[2][0], m[2][2]);
        const float sy = std::sin(y), cy = std::cos(y);
        z = std::atan2(sy * m[1][2] - cy * m[1][0], cy * m[0][0] - sy * m[0][2]);
    } else {
        // Straight up or down: yaw and roll turn about the same axis; all of it is yaw.
        x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        if (deg >= 360.0f - 1e-4f) deg = 0.0f;
        return deg;
    };
    return {wrap(x * kRadToDeg), wrap(y * kRadToDeg), wrap(z * kRadToDeg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    if (SqrMagnitude(forward) < kZeroVectorSqrEpsilon) return Quat(1, 0, 0, 0);
    const Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    // Along `up` there is no "as close as possible": take the shortest turn from
    // +z, so looking straight up or down is a plain pitch with +x still right.
    if (SqrMagnitude(r) < 1e-12f) return glm::normalize(glm::rotation(Vec3(0, 0, 1), f));
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
