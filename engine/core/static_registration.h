// Registrations made beside the code they register: a component type, a data
// asset type, a state behaviour, a start-up hook or a check rule names itself
// with one line in its own .cpp (the macros sit beside each registry). The
// lines run before main() only to queue; the queue runs the first time any
// registry is used, every declaration before any description, so a type's
// fields may name types declared in files the linker placed later.
//
// The game and engine libraries are linked whole (CMake's WHOLE_ARCHIVE), so
// a file that nothing else references still brings its registrations along.
#pragma once

namespace engine::detail {

class StaticRegistration {
public:
    using Step = void (*)();
    // `declare` runs in the first pass, `describe` (optional) in the second.
    explicit StaticRegistration(Step declare, Step describe = nullptr);
};

// Runs every queued registration not run yet; cheap when there is none. Each
// registry calls it before it is read. Re-entrant calls from inside a step return.
void RunStaticRegistrations();

}  // namespace engine::detail

#define TIDYROW_CONCAT_INNER(a, b) a##b
#define TIDYROW_CONCAT(a, b) TIDYROW_CONCAT_INNER(a, b)
// A name for a registration object, unique in its file.
#define TIDYROW_UNIQUE(prefix) TIDYROW_CONCAT(prefix, __COUNTER__)
