// The live cameras, mesh renderers, lights, line renderers and particle bursts
// of a runtime. Components add themselves when they become active and enabled
// and leave when they stop, so the renderer reads short lists each frame
// instead of searching the scene. Also the run-time materials that renderers
// naming the same material file share. Data only: the headless build has it too.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/kept_room.h"

namespace engine {

class Camera;
class Light;
class LineRenderer;
class Material;
class MeshRenderer;
class ParticleBurst;

// Pointers to live components with O(1) removal through a slot the component
// keeps. Unordered lists swap the last item into the gap; ordered ones close
// it up (for the few cameras and lights, whose order decides which one wins).
template <class T, bool kKeepOrder>
class LiveList {
public:
    const std::vector<T*>& Items() const { return _items; }
    size_t Size() const { return _items.size(); }

    void Add(T& item, int& slot) {
        assert(slot < 0 && "LiveList::Add: the component is already listed");
        if (slot >= 0) return;
        slot = static_cast<int>(_items.size());
        _room.Push(_items, &item);
    }
    // Room for `change` more (or fewer) items to come; see KeptRoom.
    void KeepRoom(std::ptrdiff_t change) { _room.Keep(_items, change); }
    void Remove(T& item, int& slot) {
        if (slot < 0) return;
        const size_t at = static_cast<size_t>(slot);
        assert(at < _items.size() && _items[at] == &item && "LiveList::Remove: stale slot");
        if constexpr (kKeepOrder) {
            _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(at));
            for (size_t i = at; i < _items.size(); ++i) SlotOf(*_items[i]) = static_cast<int>(i);
        } else {
            _items[at] = _items.back();
            SlotOf(*_items[at]) = static_cast<int>(at);
            _items.pop_back();
        }
        slot = -1;
    }

private:
    static int& SlotOf(T& item) { return item._registrySlot; }
    std::vector<T*> _items;
    KeptRoom _room;
};

class GraphicsRegistry {
public:
    // In the order they were switched on.
    const std::vector<Camera*>& Cameras() const { return _cameras.Items(); }
    const std::vector<Light*>& Lights() const { return _lights.Items(); }
    // In no particular order.
    const std::vector<MeshRenderer*>& MeshRenderers() const { return _meshRenderers.Items(); }
    const std::vector<LineRenderer*>& LineRenderers() const { return _lineRenderers.Items(); }
    const std::vector<ParticleBurst*>& ParticleBursts() const { return _particleBursts.Items(); }

    // The one run-time material made from the loaded file `asset` for as long
    // as any renderer holds it: a copy of the file, changed by whoever shares
    // it. When the last holder lets go, the next caller gets a fresh copy.
    std::shared_ptr<Material> SharedMaterialFor(const std::shared_ptr<const Material>& asset);
    // Run-time materials alive now (the debug log and tests).
    size_t SharedMaterialCount() const;

    // Room for components a pool's switched-off copies will list when taken
    // (negative: taken, or the pool is gone).
    void KeepRoom(std::ptrdiff_t meshRenderers, std::ptrdiff_t lineRenderers,
                  std::ptrdiff_t particleBursts, std::ptrdiff_t lights) {
        _meshRenderers.KeepRoom(meshRenderers);
        _lineRenderers.KeepRoom(lineRenderers);
        _particleBursts.KeepRoom(particleBursts);
        _lights.KeepRoom(lights);
    }

private:
    // Written only by the components' OnEnable / OnDisable.
    friend class Camera;
    friend class Light;
    friend class MeshRenderer;
    friend class LineRenderer;
    friend class ParticleBurst;
    LiveList<Camera, true> _cameras;
    LiveList<Light, true> _lights;
    LiveList<MeshRenderer, false> _meshRenderers;
    LiveList<LineRenderer, false> _lineRenderers;
    LiveList<ParticleBurst, false> _particleBursts;

    struct SharedEntry {
        std::weak_ptr<const Material>
            asset;  // so a new file at a reused address is not taken for the old one
        std::weak_ptr<Material> material;
    };
    std::unordered_map<const Material*, SharedEntry> _sharedMaterials;
};

}  // namespace engine
