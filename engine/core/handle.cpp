/*
 * Hands out slots for scene objects and reuses freed ones, last freed first; removing an object
 * bumps its slot's generation, so handles given out earlier stop matching.
 */
#include "engine/core/handle.h"

namespace engine {

ObjectHandle ObjectTable::Add(SceneObject* object) {
    uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.push_back({});
    }
    _slots[index].object = object;
    return {index, _slots[index].generation};
}

void ObjectTable::Remove(ObjectHandle handle) {
    if (handle.index >= _slots.size()) return;
    Slot& s = _slots[handle.index];
    if (s.generation != handle.generation) return;
    s.object = nullptr;
    // Wraps to 1, not 0, since a handle with generation 0 reads as empty.
    if (++s.generation == 0) s.generation = 1;
    _free.push_back(handle.index);
}

}  // namespace engine
