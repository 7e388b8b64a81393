// Handles to scene objects that know when their object is gone: an index into
// the runtime's object table plus a generation, so a stale handle resolves to null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class SceneObject;

struct ObjectHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    bool operator==(const ObjectHandle&) const = default;
    explicit operator bool() const { return generation != 0; }
};

class ObjectTable {
public:
    ObjectHandle Add(SceneObject* object);
    void Remove(ObjectHandle handle);
    // The object, or nullptr when it has been destroyed.
    SceneObject* Resolve(ObjectHandle handle) const {
        if (handle.index >= _slots.size()) return nullptr;
        const Slot& s = _slots[handle.index];
        return s.generation == handle.generation ? s.object : nullptr;
    }
    size_t LiveCount() const { return _slots.size() - _free.size(); }

private:
    struct Slot {
        SceneObject* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
};

}  // namespace engine
