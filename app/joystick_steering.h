// Steering by the on-screen joystick, as a thumb would: the way over the
// navigation mesh is planned again from where the walker stands each time it
// is asked, and the stick pushed toward the way's next corner in the main
// camera's view (the game reads the joystick in the camera's space). The
// scripted walks and the autoplay both walk the hero this way, so neither ever
// moves him by anything but the joystick.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {
class Collider;
class Runtime;
class SceneObject;
enum class PathStatus;
}  // namespace engine

namespace app {

// The joystick vector (length 1, like a thumb at the rim) that makes a hero
// who walks along the camera's view of the joystick (the camera's right and
// up, flattened onto the ground) head toward `direction` on the ground.
// Zero when `direction` has no horizontal extent. A camera whose right and up
// flatten onto one line cannot steer every way; the nearest way it can is taken.
engine::Vec2 JoystickToward(engine::Vec3 direction, const engine::Quat& cameraRotation);

// Distance on the ground (x and z) from `point` to the nearest collider surface
// of `target` and its children (0 inside one), or to its position without
// colliders; `nearest` is the point it was measured to.
float GroundDistanceTo(const engine::SceneObject& target, engine::Vec3 point,
                       engine::Vec3& nearest);
// The same with a list to reuse, so a frame allocates nothing.
float GroundDistanceTo(const engine::SceneObject& target, engine::Vec3 point, engine::Vec3& nearest,
                       std::vector<engine::Collider*>& scratch);

// Distance on the ground between two points, metres.
float GroundDistance(engine::Vec3 a, engine::Vec3 b);

class JoystickSteering {
public:
    // Only the next few corners matter to a walker re-planning every frame.
    static constexpr int kCornersLooked = 8;

    explicit JoystickSteering(engine::Runtime& runtime);

    // Pushes the stick for one frame so that a walker at `from` heads for
    // `goal` along the mesh, bent by `push` (a ground vector, x and z, added
    // to the way's unit direction, its part against the way turned aside, and
    // no longer than it; zero for none). False, with the stick let go, when there is no
    // main camera to steer by. `status` is the way's: Invalid when either
    // point has no mesh near it (the stick then heads straight for the goal).
    bool Steer(engine::Vec3 from, engine::Vec3 goal, engine::PathStatus& status,
               engine::Vec2 push = engine::Vec2(0.0f));
    // Plans the way from `from` to `goal` without pushing: `direction` is the
    // unit ground direction toward its next corner (zero at the goal).
    engine::PathStatus WayDirection(engine::Vec3 from, engine::Vec3 goal, engine::Vec3& direction);
    // Pushes the stick toward a ground direction, with no way planned.
    bool Push(engine::Vec3 direction);
    // Lets go of the stick.
    void Release();

    // The corners of the way planned last (the end of a Partial way is where
    // it stops short); empty after an Invalid one.
    const std::vector<engine::Vec3>& Corners() const { return _corners; }
    // The stick as pushed last, (Horizontal, Vertical).
    engine::Vec2 Stick() const { return _stick; }

private:
    void Set(engine::Vec2 stick);

    engine::Runtime& _runtime;
    std::vector<engine::Vec3> _corners;
    engine::Vec2 _stick{0.0f};
};

}  // namespace app
