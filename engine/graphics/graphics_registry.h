// The live cameras, mesh renderers, lights, line renderers and particle bursts
// of a runtime. Components add themselves when they become active and enabled
// and leave when they stop, so the renderer reads short lists each frame
// instead of searching the scene. Data only: the headless build has it too.
#pragma once

#include <cassert>
#include <vector>

namespace engine {

class Camera;
class Light;
class LineRenderer;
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
        _items.push_back(&item);
    }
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
};

}  // namespace engine
