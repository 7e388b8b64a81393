// Types register themselves from their own files; these cases pin what that
// promises: every module's types are there without a list, and a type's fields
// may name a type whose registration line the linker placed later.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/state_behaviour.h"
#include "engine/core/behaviour.h"
#include "engine/core/fields.h"

namespace registration_test {

class RegTestTarget;

// Registered before RegTestTarget, yet its reference field must be labelled with Target's name.
class RegTestPointer : public engine::Behaviour {
public:
    RegTestTarget* target = nullptr;
    static void Describe(engine::Fields<RegTestPointer>& f);
};

class RegTestTarget : public engine::Behaviour {
public:
    static void Describe(engine::Fields<RegTestTarget>&) {}
};

void RegTestPointer::Describe(engine::Fields<RegTestPointer>& f) {
    f.Add("target", &RegTestPointer::target);
}

TIDYROW_COMPONENT(RegTestPointer);
TIDYROW_COMPONENT(RegTestTarget);

}  // namespace registration_test

namespace {

TEST(StaticRegistration, EveryModuleRegistersWithoutAList) {
    const auto& registry = engine::ComponentRegistry::Global();
    // One type from each module's files, and the game's.
    for (const char* name : {"Camera", "MeshRenderer", "BoxCollider", "CharacterMover", "NavAgent",
                             "Animator", "Canvas", "Button", "LoadSceneOnStart", "GameBootstrapper",
                             "HeroMove", "CameraFollow", "HeaderView"})
        EXPECT_NE(registry.Find(name), nullptr) << name;
    EXPECT_TRUE(engine::StateBehaviourRegistry::Global().Has("AnimatorStateReporter"));
}

TEST(StaticRegistration, FieldsAreDescribedAfterEveryNameIsKnown) {
    const engine::TypeInfo* info = engine::ComponentRegistry::Global().Find("RegTestPointer");
    ASSERT_NE(info, nullptr);
    const engine::FieldInfo* field = info->FindField("target");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->typeName.rfind("RegTestTarget ", 0), 0u) << field->typeName;
    // The class name, written once, is the name scene files use.
    const engine::TypeInfo* target = engine::ComponentRegistry::Global().Find("RegTestTarget");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->create()->TypeName(), std::string("RegTestTarget"));
}

}  // namespace
