// Baked navigation meshes. A scene's mesh is built ahead of time (`tidyrow
// bake`, run by the build whenever content changes) and stored beside the scene
// (scenes/plot1.json → scenes/plot1.navmesh) together with the exact input it
// was built from: the build settings and every NavStatic box. A load takes the
// stored mesh only when that input matches the scene's byte for byte, so a
// stale file (a designer moved a fence) is never used; the mesh is then rebuilt
// on the loader thread. The format is described in docs/scene-files.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Scene;
struct NavBuildSettings;

// The polygon flag of walkable polygons, the only ones paths use.
constexpr unsigned short kNavWalkableFlag = 1;

// What a build reads: the walkable tops and obstacles of a scene's active
// NavStatic boxes as Recast's triangles, and the same input in a canonical
// form (settings and box corners) that a baked file stores and is compared by.
struct NavGeometry {
    std::vector<float> verts;          // x, y, z per vertex
    std::vector<int> tris;             // three vertex indices per triangle
    std::vector<unsigned char> areas;  // one Recast area per triangle
    struct Footprint {
        std::vector<Vec3> hull;  // convex, in the xz plane
        float minY = 0, maxY = 0;
    };
    std::vector<Footprint> obstacles;
    bool anyWalkable = false;
    std::vector<unsigned char> source;  // settings and boxes, byte for byte
    uint64_t sourceHash = 0;            // FNV-1a of `source`
    std::vector<std::string> warnings;  // boxes skipped, and why
};

// Gathers the scene's active (or about to be) NavStatic boxes, in file order.
NavGeometry GatherNavGeometry(Scene& scene, const NavBuildSettings& settings);

// Detour's data of a built mesh (freed with Detour's allocator).
struct NavMeshData {
    NavMeshData() = default;
    NavMeshData(NavMeshData&& other) noexcept;
    NavMeshData& operator=(NavMeshData&& other) noexcept;
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;
    ~NavMeshData();

    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
    // Gives the data away (to a dtNavMesh, which frees it).
    unsigned char* Release();
};

// Builds the mesh: safe on any thread (it touches no runtime service).
// Empty data with no error when nothing walkable is left; `error` names the
// step that failed otherwise. Recast's warnings are added to `messages`.
NavMeshData BuildNavMeshData(const NavGeometry& geometry, const NavBuildSettings& settings,
                             std::string& error, std::vector<std::string>& messages);

// The baked file of a scene (content path) in a content folder.
std::filesystem::path BakedNavMeshPath(const std::filesystem::path& contentDir,
                                       const std::string& scenePath);

// A baked file as read from disk, not yet checked against its scene.
struct BakedNavMeshFile {
    std::string path;    // content path of the file, for messages
    bool found = false;  // false: missing (or not a regular file)
    std::vector<unsigned char> bytes;
    std::string problem;  // why it could not be read, when found
};

// Reads the file beside the scene; safe on the loader thread.
BakedNavMeshFile ReadBakedNavMesh(const std::filesystem::path& contentDir,
                                  const std::string& scenePath);

// What a baked file is worth to its scene.
enum class BakedNavMeshResult {
    Opened,   // its mesh is the scene's, whole and safe to hand to Detour
    Missing,  // there is no file
    Stale,    // baked from other input (boxes moved, other settings): rebuilt like a missing one
    Damaged,  // not a whole baked file of this format: cut short, checksum, counts past its data
};

// The mesh of a baked file whose input matches `geometry`: Opened, or the
// reason it cannot be used in `whyNot`. An opened mesh has been checked
// against its own data (every count and index within what the file holds), so
// Detour never reads past it.
BakedNavMeshResult OpenBakedNavMesh(const BakedNavMeshFile& file, const NavGeometry& geometry,
                                    NavMeshData& mesh, std::string& whyNot);

// The 64-bit FNV-1a hash a baked file keeps of its input and of its mesh.
uint64_t NavFnv1a(const unsigned char* bytes, size_t size);

// The bytes of a baked file of `mesh`, built from `geometry`.
std::vector<unsigned char> BakedNavMeshBytes(const NavGeometry& geometry, const NavMeshData& mesh);

// Writes a baked file (through a temporary file, so a reader never sees half
// of one). False with the reason on failure.
bool WriteBakedNavMesh(const std::filesystem::path& file, const NavGeometry& geometry,
                       const NavMeshData& mesh, std::string& error);

}  // namespace engine
