/*
 * Numbers service types in order of first use and defines the base's constructor and destructor.
 */
#include "engine/core/services.h"

#include <atomic>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"

namespace engine {

size_t detail::NextServiceSlot() {
    static std::atomic<size_t> next{0};
    const size_t slot = next++;
    assert(slot < Services::kMaxServices && "Services: more service types than kMaxServices");
    return slot;
}

// Defined here because destroying the unique_ptr members needs complete types.
Services::Services() = default;
Services::~Services() = default;

}  // namespace engine
