// `tidyrow types`: the reference of what a scene file may say, read from the
// registry itself so it is never out of date.
#include <ostream>

#include "app/headless.h"
#include "engine/scene/fields.h"

namespace app {

int RunTypes(std::ostream& out) {
    const engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    for (const std::string& name : registry.Names()) {
        const engine::TypeInfo* info = registry.Find(name);
        out << name << "\n";
        for (const engine::FieldInfo& field : info->fields)
            out << "  " << field.name << ": " << field.typeName << (field.required ? " (required)" : "") << "\n";
        for (const engine::OperationInfo& op : info->operations)
            out << "  operation " << op.name << (op.takesInt ? "(integer)" : "()") << "\n";
    }
    return 0;
}

}  // namespace app
