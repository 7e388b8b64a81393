// The walkable mesh of a scene that is not live, for the questions a level's
// checks ask before anyone plays: is there walkable ground within reach of a
// place, and can a walker who starts at one point get there. Built from the
// scene's NavStatic boxes with the runtime's build settings, as a load builds
// it (a baked file holds the same mesh, and is not trusted here).
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "engine/core/math.h"

namespace engine {

class Scene;
struct NavBuildSettings;

class NavReach {
public:
    NavReach();
    ~NavReach();
    NavReach(const NavReach&) = delete;
    NavReach& operator=(const NavReach&) = delete;

    // Builds the mesh of the scene's active NavStatic boxes. False with the
    // reason when no mesh could be made; a scene with nothing walkable gives
    // an empty mesh and true.
    bool Build(Scene& scene, const NavBuildSettings& settings, std::string& error);
    // True when the mesh has at least one walkable polygon.
    bool HasMesh() const;

    // Marks the ground a walker starting at `start` reaches: every polygon
    // joined to the mesh found inside `start ± halfExtents` (metres). False,
    // with nothing marked, when no walkable ground lies there.
    bool SetStart(Vec3 start, Vec3 halfExtents);

    enum class Reach {
        NoGround,   // no walkable ground inside the box
        Unreached,  // walkable ground, but none the start reaches (or no start set)
        Reached,    // walkable ground the start reaches
    };
    // Walkable ground inside the box `center ± halfExtents` (metres).
    Reach Near(Vec3 center, Vec3 halfExtents) const;

private:
    struct Mesh;
    std::unique_ptr<Mesh> _mesh;
    std::unordered_set<unsigned long long> _reached;  // polygon refs
};

}  // namespace engine
