// Dirt patches: drawn as the detail layer of the ground's shared material,
// cleaned by their last delivery, and cleaned together when they share it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/graphics/material.h"
#include "engine/graphics/mesh_renderer.h"
#include "game/collectables/dirt_place_holder.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TestRuntime;
using Tidyrow::Scripts::Environment::DirtPlaceHolder;

// Adds nothing to CarryTest; the separate name gives these tests a suite of their own.
class DirtTest : public CarryTest {};

// The parts of one patch that the tests look at. The pointers own nothing: the objects belong to
// the runtime's scene, so a Patch must not be used after its TestRuntime is gone.
struct Patch {
    DirtPlaceHolder* dirt = nullptr;
    engine::MeshRenderer* ground = nullptr;
    engine::SceneObject* marker = nullptr;
    engine::SceneObject* counter = nullptr;
    engine::ParticleBurst* particles = nullptr;
};

// A patch of ground drawn with `material` (null: none), and its dirt placeholder.
Patch MakePatch(TestRuntime& rt, const std::string& id, engine::Vec3 at,
                std::shared_ptr<engine::Material> material, int needed) {
    Patch p;
    engine::SceneObject& ground = rt.Scene().CreateObject(id + " Ground");
    ground.GetTransform().SetPosition(at);
    p.ground = &ground.AddComponent<engine::MeshRenderer>();
    p.ground->mesh = engine::PrimitiveMesh::Plane;
    // With no material given the renderer is left without one, which is the setup for the test of
    // a ground that cannot show dirt.
    if (material) p.ground->SetSharedMaterial(material, "materials/ground.json");
    p.marker = &rt.Scene().CreateObject(id + " Marker");
    p.counter = &rt.Scene().CreateObject(id + " Counter");
    p.dirt = &MakePlaceHolder<DirtPlaceHolder>(rt, id, at, CollectableTypes::PropsGrass, {2, 2, 2},
                                               false);
    p.particles = &p.dirt->Object().AddComponent<engine::ParticleBurst>();
    p.dirt->_particleSystem = p.particles;
    p.dirt->observer = p.counter;
    p.dirt->placePoint = p.marker;
    p.dirt->meshRenderer = p.ground;
    p.dirt->dirtTexture2D = "textures/dirt.png";
    p.dirt->resourcesNecessaryNumber = needed;
    // Activation comes last because the dirt is applied to the material at this point, using the
    // renderer, texture and count set above. Fields assigned later would miss it.
    p.dirt->Object().SetActive(true);
    return p;
}

float Strength(const engine::Material& m) {
    // The fallback of -1 lies outside the range from 0 (clean) to 1 (fully dirty), so a material
    // that never had the value set cannot pass for either.
    return m.GetFloat(engine::Material::kDetailScale, -1.0f);
}

TEST_F(DirtTest, APatchStartsFullyDirty) {
    TestRuntime rt;
    auto material = std::make_shared<engine::Material>();
    MakePatch(rt, "patch", {0, 0, 0}, material, 3);
    EXPECT_TRUE(material->IsKeywordEnabled(engine::Material::kDetailKeyword));
    EXPECT_EQ(material->GetTexture(engine::Material::kDetailTexture), "textures/dirt.png");
    // No frame has run since the patch was made, so full strength is there from activation and
    // does not fade in.
    EXPECT_EQ(Strength(*material), 1.0f);
}

// Two patches on one ground material: completing either cleans both.
TEST_F(DirtTest, TwoPatchesSharingAGroundMaterialCleanTogether) {
    TestRuntime rt;
    auto material = std::make_shared<engine::Material>();
    Patch a = MakePatch(rt, "a", {0, 0, 0}, material, 1);
    // This patch needs five deliveries and gets none, so whatever cleans the material comes from
    // the first patch alone.
    Patch b = MakePatch(rt, "b", {6, 0, 0}, material, 5);
    Trash grass = MakeTrash(rt, "g", {3, 0, 3}, 0, 1.0f, CollectableTypes::PropsGrass);
    // Haptics are compared with a count taken just before the delivery, so pulses from the setup
    // do not matter.
    const int light = rt->GetHaptics().Count(engine::HapticImpact::Light);
    a.dirt->Place(*grass.trash);
    // The hidden item, the closed placeholder, the burst and the haptic are all checked before any
    // frame runs: they belong to the delivery itself, and only the cleaning takes time.
    EXPECT_FALSE(grass.object->ActiveSelf());
    EXPECT_FALSE(a.marker->ActiveSelf());
    EXPECT_FALSE(a.dirt->isPlaceHolderUsable);
    EXPECT_EQ(a.particles->PlayCount(), 1);
    EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Light), light + 1);
    rt.Frames(30);  // half of cleanTime, 1 s
    // Strictly between the two ends: the dirt fades over time and does not vanish at once.
    EXPECT_GT(Strength(*material), 0.0f);
    EXPECT_LT(Strength(*material), 1.0f);
    // That makes 65 frames in all, five more than the 60 of the one-second cleaning, so the
    // strength must have reached exactly 0.
    rt.Frames(35);
    // Read through the second patch's renderer to show that the ground which received nothing is
    // clean too. The texture is taken off as well, not just faded out.
    EXPECT_EQ(Strength(*b.ground->SharedMaterial()), 0.0f);
    EXPECT_EQ(b.ground->SharedMaterial()->GetTexture(engine::Material::kDetailTexture), "");
    EXPECT_EQ(a.counter->GetTransform().LocalScale(), engine::Vec3(0.0f));
    EXPECT_TRUE(b.dirt->isPlaceHolderUsable) << "the other patch still counts its own deliveries";
    EXPECT_FALSE(a.ground->HasMaterialInstance()) << "the shared material itself, not a copy";
}

TEST_F(DirtTest, APatchNeedingOneOrLessIsCleanedByItsFirstDelivery) {
    // A need of 0 behaves like a need of 1: one delivery finishes the patch.
    for (const int needed : {0, 1}) {
        SCOPED_TRACE(needed);
        TestRuntime rt;
        auto material = std::make_shared<engine::Material>();
        Patch p = MakePatch(rt, "patch", {0, 0, 0}, material, needed);
        p.dirt->Place(*MakeTrash(rt, "g", {3, 0, 3}, 0, 1.0f, CollectableTypes::PropsGrass).trash);
        rt.Frames(65);
        EXPECT_EQ(Strength(*material), 0.0f);
    }
}

TEST_F(DirtTest, DeliveriesBeforeTheLastOnlyHideTheItemAndCount) {
    TestRuntime rt;
    auto material = std::make_shared<engine::Material>();
    Patch p = MakePatch(rt, "patch", {0, 0, 0}, material, 3);
    // Comparing the version catches changes to the material that the test does not name, where
    // reading the strength alone would show only one value.
    const uint32_t version = material->Version();
    const int haptics = rt->GetHaptics().TotalCount();
    // Two deliveries out of the three needed, which leaves the patch one short.
    for (int i = 0; i < 2; ++i) {
        Trash g = MakeTrash(rt, "g" + std::to_string(i), {3, 0, 3}, 0, 1.0f,
                            CollectableTypes::PropsGrass);
        p.dirt->Place(*g.trash);
        EXPECT_FALSE(g.object->ActiveSelf());
    }
    // Waits out a whole cleaning time, so that a cleaning started too early would have changed the
    // material by now.
    rt.Frames(65);
    EXPECT_EQ(material->Version(), version);
    EXPECT_EQ(p.particles->PlayCount(), 0);
    EXPECT_EQ(rt->GetHaptics().TotalCount(), haptics);
    EXPECT_TRUE(p.marker->ActiveSelf());
    // The third delivery completes the count. That the burst plays now shows that the first two
    // were counted, although nothing was seen to happen.
    p.dirt->Place(*MakeTrash(rt, "last", {3, 0, 3}, 0, 1.0f, CollectableTypes::PropsGrass).trash);
    EXPECT_EQ(p.particles->PlayCount(), 1);
}

// The dirt goes into the slot the designer names, whichever it is; a slot the
// renderer does not have is logged by its number.
TEST_F(DirtTest, TheDirtIsDrawnInTheSlotTheDesignerNames) {
    // Slots 0 and 1 hold a material each, and 2 is the first number past them.
    for (const int slot : {0, 1, 2}) {
        SCOPED_TRACE(slot);
        TestRuntime rt;
        auto first = std::make_shared<engine::Material>();
        auto second = std::make_shared<engine::Material>();
        engine::SceneObject& ground = rt.Scene().CreateObject("Ground");
        auto& renderer = ground.AddComponent<engine::MeshRenderer>();
        renderer.SetSharedMaterial(first, "materials/a.json", 0);
        renderer.SetSharedMaterial(second, "materials/b.json", 1);
        // Built by hand because MakePatch fills a single slot and has no parameter for the index.
        // The order is the same: every field first, activation last.
        DirtPlaceHolder& dirt = MakePlaceHolder<DirtPlaceHolder>(
            rt, "patch", {0, 0, 0}, CollectableTypes::PropsGrass, {2, 2, 2}, false);
        dirt._particleSystem = &dirt.Object().AddComponent<engine::ParticleBurst>();
        dirt.observer = &rt.Scene().CreateObject("Counter");
        dirt.placePoint = &rt.Scene().CreateObject("Marker");
        dirt.meshRenderer = &renderer;
        dirt.dirtTexture2D = "textures/dirt.png";
        dirt.resourcesNecessaryNumber = 1;
        dirt.dirtMaterialIndex = slot;
        dirt.Object().SetActive(true);

        // For slot 2 no material should be dirty, so the null pointer makes the loop below expect
        // the keyword to be off on both.
        engine::Material* dirty = slot == 0 ? first.get() : slot == 1 ? second.get() : nullptr;
        for (engine::Material* m : {first.get(), second.get()})
            EXPECT_EQ(m->IsKeywordEnabled(engine::Material::kDetailKeyword), m == dirty);
        bool logged = false;
        for (const auto& line : rt->GetTrace().Of("log"))
            logged |= line["message"].get<std::string>().find("no material in slot 2") !=
                      std::string::npos;
        // The message must appear for slot 2 and must be absent for the two slots that exist.
        EXPECT_EQ(logged, dirty == nullptr);
        // Without a dirty material there is no strength to read, and the checks below would
        // dereference null.
        if (!dirty) continue;
        dirt.Place(*MakeTrash(rt, "g", {3, 0, 3}, 0, 1.0f, CollectableTypes::PropsGrass).trash);
        rt.Frames(65);
        EXPECT_EQ(Strength(*dirty), 0.0f);
    }
}

TEST_F(DirtTest, AGroundWithoutAMaterialIsLoggedAndThePatchStillTakesDeliveries) {
    TestRuntime rt;
    Patch p = MakePatch(rt, "patch", {0, 0, 0}, nullptr, 1);
    bool logged = false;
    // The line must be an error and must quote the placeholder's id, so that a designer can tell
    // which patch lacks its material.
    for (const auto& line : rt->GetTrace().Of("log"))
        logged |= line["level"] == "error" &&
                  line["message"].get<std::string>().find("'patch'") != std::string::npos;
    EXPECT_TRUE(logged);
    Trash g = MakeTrash(rt, "g", {3, 0, 3}, 0, 1.0f, CollectableTypes::PropsGrass);
    p.dirt->Place(*g.trash);
    // Frames run through the full cleaning time although there is no material to fade; the patch
    // must get through it and still end up finished, with its marker hidden and the placeholder
    // closed.
    rt.Frames(65);
    EXPECT_FALSE(g.object->ActiveSelf());
    EXPECT_FALSE(p.marker->ActiveSelf());
    EXPECT_FALSE(p.dirt->isPlaceHolderUsable);
}

}  // namespace
