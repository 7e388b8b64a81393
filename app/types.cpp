// `tidyrow types`: the reference of what a scene file may say, read from the
// registry itself so it is never out of date.
#include <ostream>

#include "app/headless.h"
#include "engine/core/fields.h"

namespace app {

namespace {

void WriteFields(std::ostream& out, const std::vector<engine::FieldInfo>& fields) {
    for (const engine::FieldInfo& field : fields) {
        out << "  " << field.name << ": " << field.typeName
            << (field.required ? " (required)" : "");
        if (!field.description.empty()) out << " -- " << field.description;
        out << "\n";
    }
}

}  // namespace

int RunTypes(std::ostream& out) {
    const engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    for (const std::string& name : registry.Names()) {
        const engine::TypeInfo* info = registry.Find(name);
        out << name << "\n";
        WriteFields(out, info->fields);
        for (const engine::StateInfo& state : info->states) {
            out << "  " << state.name << ": " << state.typeName << " (dump only)";
            if (!state.description.empty()) out << " -- " << state.description;
            out << "\n";
        }
        for (const engine::OperationInfo& op : info->operations)
            out << "  operation " << op.name << (op.takesInt ? "(integer)" : "()") << "\n";
        for (const engine::SceneNeed& need : info->needs)
            out << "  needs a " << need.type << (need.earlier ? " made before it" : "")
                << " in the scene (" << need.what << ")\n";
    }
    // Records: the plain structs that fields above name, written as JSON objects.
    for (const engine::RecordInfo* record : engine::RecordRegistry::Global().All()) {
        out << record->name << " (record)\n";
        WriteFields(out, record->fields);
    }
    return 0;
}

}  // namespace app
