// What a player sees of materials: the ground's detail layer (the dirt) drawn
// and faded through its strength, every patch sharing the material cleaning
// together, a patch with its own copy staying dirty, and a box painted by
// slot (sides and top).
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_renderer.h"
#include "render/render_fixture.h"

namespace {

using engine::Material;
using engine::MeshRenderer;
using render_testing::Picture;

class MaterialRenderTest : public render_testing::RenderFixture {
protected:
    MeshRenderer& Renderer(const char* id) {
        engine::SceneObject* o = Rt().ActiveScene().FindById(id);
        EXPECT_NE(o, nullptr) << id;
        return *o->GetComponent<MeshRenderer>();
    }
    engine::Vec2 Centre(const char* id) {
        return ToPixels(Rt().ActiveScene().FindById(id)->GetTransform().Position());
    }
    // How uneven a patch looks: the dirt's blotches against the clean colour.
    static float Blotchiness(const Picture& p, engine::Vec2 at) {
        float spread = 0.0f;
        const engine::Vec3 mean = p.MeanAround(static_cast<int>(at.x), static_cast<int>(at.y), 14);
        for (int dy = -14; dy <= 14; dy += 2)
            for (int dx = -14; dx <= 14; dx += 2)
                spread += glm::length(
                    p.At(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy) - mean);
        return spread / 225.0f;
    }
};

TEST_F(MaterialRenderTest, SharedDirtFadesOnEveryPatchThatUsesItAndAPrivateCopyStays) {
    Open("materials", "scenes/dirt.json", 480, 480);
    const Picture dirty = Draw(2);
    Keep(dirty, "material_dirty");

    MeshRenderer& a = Renderer("patchA");
    Renderer("patchOwn").MaterialInstance();  // its own copy: the shared fade must not reach it
    static const int scaleId = Material::PropertyToId("_DetailAlbedoMapScale");
    a.SharedMaterial(0)->SetFloat(scaleId, 0.5f);
    const Picture half = Draw();
    Keep(half, "material_half");
    a.SharedMaterial(0)->SetFloat(scaleId, 0.0f);
    a.SharedMaterial(0)->SetTexture(Material::DetailTextureId(), "");
    const Picture clean = Draw();
    Keep(clean, "material_clean");

    for (const char* id : {"patchA", "patchB"}) {
        const engine::Vec2 at = Centre(id);
        EXPECT_GT(Blotchiness(dirty, at), 0.02f) << id << ": the dirt is drawn";
        EXPECT_LT(Blotchiness(clean, at), 0.5f * Blotchiness(dirty, at)) << id << ": cleaned";
        EXPECT_GT(Picture::Difference(dirty, half, at, 14), 0.01f) << id << ": half way";
        EXPECT_GT(Picture::Difference(half, clean, at, 14), 0.01f) << id;
    }
    const engine::Vec2 own = Centre("patchOwn");
    EXPECT_LT(Picture::Difference(dirty, clean, own, 14), 0.004f) << "the private copy stays dirty";
    EXPECT_GT(Blotchiness(clean, own), 0.02f);

    // A dirt picture that cannot be read (set from code) draws as no dirt, not as a doubled ground.
    Renderer("patchOwn")
        .MaterialInstance()
        .SetTexture(Material::DetailTextureId(), "textures/none.png");
    const Picture missing = Draw();
    const engine::Vec2 b = Centre("patchB");
    const engine::Vec3 cleanColour =
        clean.MeanAround(static_cast<int>(b.x), static_cast<int>(b.y), 10);
    const engine::Vec3 missingColour =
        missing.MeanAround(static_cast<int>(own.x), static_cast<int>(own.y), 10);
    EXPECT_LT(glm::length(missingColour - cleanColour), 0.06f) << "looks like the clean patch";
}

TEST_F(MaterialRenderTest, BoxSlotsPaintTheSidesAndTheTop) {
    Open("materials", "scenes/dirt.json", 480, 480);
    const Picture p = Draw(2);
    engine::SceneObject& crate = *Rt().ActiveScene().FindById("crate");
    const engine::Vec3 centre = crate.GetTransform().Position();
    const engine::Vec3 top =
        p.MeanAround(static_cast<int>(ToPixels(centre + engine::Vec3(0, 0.75f, 0)).x),
                     static_cast<int>(ToPixels(centre + engine::Vec3(0, 0.75f, 0)).y), 3);
    const engine::Vec3 side =
        p.MeanAround(static_cast<int>(ToPixels(centre + engine::Vec3(0, 0.1f, -0.76f)).x),
                     static_cast<int>(ToPixels(centre + engine::Vec3(0, 0.1f, -0.76f)).y), 3);
    EXPECT_GT(top.r - top.g, 0.25f) << "the roof material (red) paints the top";
    EXPECT_LT(side.r - side.g, 0.25f) << "the wood material paints the sides";
    EXPECT_GT(side.r, side.b) << "wood is brown";
}

}  // namespace
