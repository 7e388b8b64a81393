// Graphics data, which every build has: the components as scene files name
// them, materials (files, private copies, floats and keywords), the live lists
// the renderer reads instead of searching the scene, the left-handed camera
// and traced particle plays.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/fields.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_registry.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_burst.h"
#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

using engine::Camera;
using engine::Material;
using engine::MeshRenderer;
using engine::Vec3;
using engine::Vec4;

// [SECTION] Fixture

// A content folder the test writes, and a runtime reading from it.
class GraphicsTest : public ::testing::Test {
protected:
    // The stream is a temporary, closed at the end of its statement, so the text is written out
    // before a load reads it. Binary mode keeps the bytes as given.
    void Write(const std::string& contentPath, const std::string& text) {
        const auto file = _content.Path() / contentPath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Built on the first call and kept for the rest of the test. The scene file can still change
    // afterwards: LoadObjects rewrites it on each call.
    testing_support::TestRuntime& Rt() {
        if (!_runtime) {
            auto options = testing_support::TestOptions({});
            options.contentDir = _content.Path();
            _runtime = std::make_unique<testing_support::TestRuntime>(options);
        }
        return *_runtime;
    }
    // Asked anew on each call, because a load that succeeds replaces the active scene and a
    // reference kept from before would dangle.
    engine::Scene& Active() { return Rt()->ActiveScene(); }
    engine::GraphicsRegistry& Live() { return Rt()->Graphics(); }

    // Loads scenes/test.json with the given objects; the problems, one string each.
    std::vector<std::string> LoadObjects(const std::string& objects) {
        // The argument is the text of a JSON array and is pasted in as it stands, so a problem in
        // its first object is reported under /objects/0.
        Write("scenes/test.json", R"({"objects": )" + objects + "}");
        engine::Problems problems;
        Rt()->Scenes().LoadSceneFileNow("scenes/test.json", problems);
        std::vector<std::string> out;
        for (const auto& p : problems) out.push_back(p.ToString());
        return out;
    }
    template <class T>
    T& Component(const std::string& id) {
        // The component belongs to the scene that is active now; fetch it again after a later
        // load.
        engine::SceneObject* o = Active().FindById(id);
        EXPECT_NE(o, nullptr) << "no object " << id;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << "no such component on " << id;
        return *c;
    }
    MeshRenderer& AddRenderer(const std::string& name, engine::SceneObject* parent = nullptr) {
        return Active().CreateObject(name, parent).AddComponent<MeshRenderer>();
    }

    // Members are destroyed in reverse order, so the runtime ends before the content folder object
    // does. Swapping the two lines would turn that round.
    testing_support::TempDir _content;
    std::unique_ptr<testing_support::TestRuntime> _runtime;
};

// This text names two textures: write both files first, since a load reports a texture it cannot
// find.
const char* kGroundMaterial = R"({"color": "#80c060", "texture": "textures/grass.png",
    "floats": {"_DetailAlbedoMapScale": 1.0}, "textures": {"_DetailAlbedoMap": "textures/dirt.png"},
    "keywords": ["_DETAIL_MULX2"]})";

// [SECTION] Registration and scene files

TEST_F(GraphicsTest, ComponentsAreRegisteredWithTheirFileFields) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"MeshRenderer",
         {"mesh", "color", "material", "materials", "castShadows", "receiveShadows"}},
        // "type" names the component itself in a file, so the light's kind is "lightType".
        {"Light", {"lightType", "color", "intensity", "range", "spotAngle", "shadows"}},
        {"LineRenderer", {"points", "width", "color", "loop", "useWorldSpace"}},
        {"ParticleBurst", {"count", "lifetime", "speed", "size", "color", "gravity"}},
        {"Camera", {"fieldOfView", "nearClip", "farClip", "isMain", "clearColor"}},
    };
    for (const Case& c : cases) {
        // Neither a runtime nor a scene is made here: the global registry has to know the types
        // without one.
        const engine::TypeInfo* info = engine::ComponentRegistry::Global().Find(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        for (const char* field : c.fields)
            EXPECT_NE(info->FindField(field), nullptr) << c.type << "." << field;
        // The loop above finds the listed names; equal counts then rule out a field that is
        // registered but not listed. A new field has to be added to the table.
        EXPECT_EQ(info->fields.size(), c.fields.size()) << c.type;
    }
}

TEST_F(GraphicsTest, SceneFileSetsEveryComponentAndSharesMaterials) {
    // These are not images. The load still has to accept them, so it must not depend on decoding a
    // texture; the file only has to exist.
    Write("textures/grass.png", "png");
    Write("textures/dirt.png", "png");
    Write("materials/ground.json", kGroundMaterial);
    const auto problems = LoadObjects(R"([
        {"name": "Ground", "id": "ground", "components": [{"type": "MeshRenderer", "mesh": "Plane",
            "color": "#ff000080", "material": "materials/ground.json", "castShadows": false}]},
        {"name": "Patch", "id": "patch", "components": [{"type": "MeshRenderer", "material": "materials/ground.json"}]},
        {"name": "Lamp", "id": "lamp", "components": [{"type": "Light", "lightType": "Spot", "spotAngle": 45,
            "range": 6, "intensity": 2, "shadows": false}]},
        {"name": "Path", "id": "path", "components": [{"type": "LineRenderer", "points": [[0, 0, 0], [1, 0, 2]],
            "width": 0.2, "loop": true, "useWorldSpace": false}]},
        {"name": "Puff", "id": "puff", "components": [{"type": "ParticleBurst", "count": 5, "gravity": 0}]},
        {"name": "Eye", "id": "eye", "components": [{"type": "Camera", "fieldOfView": 40, "clearColor": "#102030"}]}
    ])");
    // The streamed message is evaluated only when the assertion fails, so front() is never called
    // on an empty list.
    ASSERT_TRUE(problems.empty()) << problems.front();

    const MeshRenderer& ground = Component<MeshRenderer>("ground");
    EXPECT_EQ(ground.mesh, engine::PrimitiveMesh::Plane);
    EXPECT_NEAR(ground.color.a, 128.0f / 255.0f, 1e-4f);
    EXPECT_FALSE(ground.castShadows);
    EXPECT_TRUE(ground.receiveShadows);
    ASSERT_NE(ground.SharedMaterial(), nullptr);
    EXPECT_EQ(ground.MaterialPath(), "materials/ground.json");
    EXPECT_EQ(ground.SharedMaterial()->MainTexture(), "textures/grass.png");
    EXPECT_EQ(ground.SharedMaterial()->GetTexture(Material::kDetailTexture), "textures/dirt.png");
    EXPECT_TRUE(ground.SharedMaterial()->IsKeywordEnabled(Material::kDetailKeyword));
    EXPECT_FLOAT_EQ(ground.SharedMaterial()->GetFloat(Material::kDetailScale), 1.0f);
    // One file, one material: both renderers draw with the same object.
    EXPECT_EQ(Component<MeshRenderer>("patch").SharedMaterial(), ground.SharedMaterial());

    const engine::Light& lamp = Component<engine::Light>("lamp");
    EXPECT_EQ(lamp.type, engine::LightType::Spot);
    EXPECT_FLOAT_EQ(lamp.spotAngle, 45.0f);
    EXPECT_FALSE(lamp.shadows);
    const engine::LineRenderer& path = Component<engine::LineRenderer>("path");
    ASSERT_EQ(path.PositionCount(), 2);
    EXPECT_EQ(path.GetPosition(1), Vec3(1, 0, 2));
    EXPECT_TRUE(path.loop);
    EXPECT_FALSE(path.useWorldSpace);
    EXPECT_EQ(Component<engine::ParticleBurst>("puff").count, 5);
    const Camera& eye = Component<Camera>("eye");
    EXPECT_FLOAT_EQ(eye.fieldOfView, 40.0f);
    // Hex 10, 20 and 30 are 16, 32 and 48. With no alpha digits the colour is opaque, so the
    // camera's own colour is used and not the scene's.
    EXPECT_EQ(eye.BackgroundColor(Active()), Vec4(16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f));
}

TEST_F(GraphicsTest, BadMaterialsFailTheLoadWithFileAndPointer) {
    Write("textures/dirt.png", "png");
    Write("materials/unknown.json", R"({"colour": "#ffffff"})");
    Write("materials/wrongtypes.json", R"({"floats": {"_Gloss": "high"}, "keywords": [3]})");
    Write("materials/missingtexture.json",
          R"({"textures": {"_DetailAlbedoMap": "textures/none.png"}})");
    Write("materials/escapes.json", R"({"texture": "../outside.png"})");
    // The text ends after ten characters, so the parser reports the end of input at column 11.
    Write("materials/broken.json", R"({"color": )");
    // 1e400 is beyond the range of a double, so parsing itself fails, with a line and column
    // instead of a field pointer. Column 27 is the last character of the number.
    Write("materials/huge.json", R"({"floats": {"_Gloss": 1e400}})");
    // Each problem names the scene file and the field, then the material file's own fault.
    struct Case {
        // Raw JSON with its own quotes, so that a case can also give something that is not a
        // string, such as 7.
        const char* material;
        std::vector<const char*> wanted;  // one problem each, in order
    };
    const Case cases[] = {
        {"\"materials/unknown.json\"", {"materials/unknown.json: /colour: unknown material field"}},
        {"\"materials/wrongtypes.json\"",
         {"/floats/_Gloss: expected a number", "/keywords/0: expected a keyword name"}},
        {"\"materials/missingtexture.json\"",
         {"/textures/_DetailAlbedoMap: texture not found: textures/none.png"}},
        {"\"materials/escapes.json\"", {"/texture: asset path leaves content/"}},
        {"\"materials/broken.json\"",
         {"materials/broken.json: line 1, column 11: JSON parse error"}},
        {"\"materials/huge.json\"",
         {"materials/huge.json: line 1, column 27: JSON parse error: number overflow"}},
        {"\"materials/absent.json\"", {"materials/absent.json"}},
        {"\"../materials/ground.json\"", {"leaves content/"}},
        {"7", {"expected a material path"}},
    };
    for (const Case& c : cases) {
        const auto problems =
            LoadObjects(std::string(R"([{"name": "Thing", "id": "thing", "components":
            [{"type": "MeshRenderer", "material": )") +
                        c.material + "}]}]");
        // This must stop the test on a mismatch: the loop below indexes wanted by problem, and
        // extra problems would read past its end.
        ASSERT_EQ(problems.size(), c.wanted.size())
            << c.material << (problems.empty() ? "" : ": " + problems.front());
        for (size_t i = 0; i < problems.size(); ++i) {
            // rfind with position 0 can only match at the very start, so this asks whether the
            // problem begins with the scene file and the field's pointer.
            EXPECT_EQ(problems[i].rfind("scenes/test.json: /objects/0/components/0/material", 0),
                      0u)
                << problems[i];
            EXPECT_NE(problems[i].find(c.wanted[i]), std::string::npos) << problems[i];
        }
        // Nothing half-loaded: the scene did not switch.
        EXPECT_EQ(Active().FindById("thing"), nullptr) << c.material;
    }
    // An unknown enum name is refused, not replaced by a default. Only the presence of a problem
    // is checked, not its text.
    EXPECT_FALSE(
        LoadObjects(
            R"([{"name": "T", "components": [{"type": "MeshRenderer", "mesh": "Teapot"}]}])")
            .empty());
    EXPECT_FALSE(
        LoadObjects(R"([{"name": "T", "components": [{"type": "Light", "lightType": "Area"}]}])")
            .empty());
}

// [SECTION] Materials

TEST_F(GraphicsTest, MaterialInstanceIsCopiedOnFirstUseAndTouchesNoOtherRenderer) {
    auto shared = std::make_shared<Material>();
    shared->SetFloat(Material::kDetailScale, 1.0f);
    shared->EnableKeyword(Material::kDetailKeyword);
    MeshRenderer& a = AddRenderer("A");
    MeshRenderer& b = AddRenderer("B");
    // No ground.json is written in this test: both renderers draw with the pointer they are given,
    // and the path is just passed along with it.
    a.SetSharedMaterial(shared, "materials/ground.json");
    b.SetSharedMaterial(shared, "materials/ground.json");
    EXPECT_FALSE(a.HasMaterialInstance());
    EXPECT_EQ(a.RenderMaterial(), shared.get());

    // The first call makes the copy, later ones return it. Code that only wants to look should use
    // RenderMaterial or SharedMaterial, since asking for the instance cuts the renderer off from
    // later edits to the shared material.
    Material& own = a.MaterialInstance();
    EXPECT_EQ(&own, &a.MaterialInstance()) << "one copy per renderer, made once";
    EXPECT_NE(&own, shared.get());
    EXPECT_EQ(a.RenderMaterial(), &own);
    EXPECT_TRUE(own.IsKeywordEnabled(Material::kDetailKeyword))
        << "the copy starts as the shared material";

    own.SetFloat(Material::kDetailScale, 0.25f);
    own.DisableKeyword(Material::kDetailKeyword);
    own.SetColor({1, 0, 0, 1});
    EXPECT_FLOAT_EQ(shared->GetFloat(Material::kDetailScale), 1.0f);
    EXPECT_TRUE(shared->IsKeywordEnabled(Material::kDetailKeyword));
    EXPECT_EQ(shared->GetColor(), Vec4(1.0f));
    EXPECT_EQ(b.RenderMaterial(), shared.get());
    EXPECT_EQ(a.SharedMaterial(), shared.get()) << "the shared material stays what the file named";

    // Sharing a material again drops the private copy.
    a.SetSharedMaterial(shared);
    EXPECT_FALSE(a.HasMaterialInstance());
    EXPECT_EQ(a.RenderMaterial(), shared.get());

    // Without a material, the copy is a plain white one.
    MeshRenderer& bare = AddRenderer("Bare");
    // Null is a normal answer: asking what to draw with does not create a material.
    EXPECT_EQ(bare.RenderMaterial(), nullptr);
    EXPECT_EQ(bare.MaterialInstance().GetColor(), Vec4(1.0f));
}

TEST_F(GraphicsTest, SharedMaterialEditedAtRunTimeChangesEveryRendererUsingItAndOnlyThem) {
    Write("textures/grass.png", "png");
    Write("textures/dirt.png", "png");
    Write("materials/ground.json", kGroundMaterial);
    Write("materials/fence.json", R"({"color": "#a07050"})");
    // Ground has the fence material in slot 0 and the ground material in slot 1, so one renderer
    // can show that an edit to a slot leaves its neighbour alone.
    const char* objects = R"([
        {"name": "Ground", "id": "ground", "components": [{"type": "MeshRenderer", "mesh": "Plane",
            "materials": ["materials/fence.json", "materials/ground.json"]}]},
        {"name": "Patch", "id": "patch", "components": [{"type": "MeshRenderer", "material": "materials/ground.json"}]},
        {"name": "Own", "id": "own", "components": [{"type": "MeshRenderer", "material": "materials/ground.json"}]},
        {"name": "Fence", "id": "fence", "components": [{"type": "MeshRenderer", "material": "materials/fence.json"}]}
    ])";
    const auto first = LoadObjects(objects);
    ASSERT_TRUE(first.empty()) << first.front();
    MeshRenderer& ground = Component<MeshRenderer>("ground");
    MeshRenderer& patch = Component<MeshRenderer>("patch");
    MeshRenderer& own = Component<MeshRenderer>("own");
    ASSERT_EQ(ground.MaterialCount(), 2);
    EXPECT_EQ(ground.MaterialPath(1), "materials/ground.json");
    EXPECT_EQ(ground.SharedMaterials()[1], patch.SharedMaterial())
        << "slot 1 shares the file with the patch";
    EXPECT_EQ(ground.SharedMaterials()[2], nullptr) << "beyond the list";
    // Copied before the shared material is edited. The copy holds 0.5 while the shared one will go
    // from 1 to 0, so the three values tell the cases apart.
    own.MaterialInstance().SetFloat(Material::kDetailScale, 0.5f);

    // The dirt fades: one write, seen by every renderer sharing the material (by id, as the game
    // writes it).
    static const int scaleId = Material::PropertyToId(Material::kDetailScale);
    // Written by id and read back by name below: both forms must reach the same entry. Patch sees
    // the write because its pointer is the one in slot 1.
    ground.SharedMaterial(1)->SetFloat(scaleId, 0.0f);
    ground.SharedMaterial(1)->SetTexture(Material::DetailTextureId(), "");
    EXPECT_FLOAT_EQ(patch.RenderMaterial()->GetFloat(Material::kDetailScale), 0.0f);
    EXPECT_EQ(patch.RenderMaterial()->GetTexture(Material::kDetailTexture), "");
    EXPECT_FLOAT_EQ(own.RenderMaterial()->GetFloat(scaleId), 0.5f)
        << "a private copy keeps its own";
    EXPECT_EQ(Component<MeshRenderer>("fence").RenderMaterial()->GetColor(),
              ground.RenderMaterial(0)->GetColor());
    EXPECT_TRUE(ground.RenderMaterial(0)->IsKeywordEnabled("_NONE") == false);
    EXPECT_FALSE(ground.RenderMaterial(0)->HasFloat(scaleId))
        << "another file's material is untouched";

    // A new load of the scene starts from the file again: dirty.
    const auto reload = LoadObjects(objects);
    // The load replaced the scene, so ground, patch and own are gone and must not be used below;
    // fresh is looked up anew.
    ASSERT_TRUE(reload.empty()) << reload.front();
    const Material* fresh = Component<MeshRenderer>("patch").SharedMaterial();
    EXPECT_FLOAT_EQ(fresh->GetFloat(scaleId), 1.0f);
    EXPECT_EQ(fresh->GetTexture(Material::kDetailTexture), "textures/dirt.png");
    // One for ground.json and one for fence.json. A registry that kept materials alive by itself
    // could hand out the faded one again instead of reading the file.
    EXPECT_EQ(Live().SharedMaterialCount(), 2u)
        << "the last run's materials are gone with their renderers";

    // Set from code by slot: a renderer given the file shares it with those that named it.
    MeshRenderer& late = AddRenderer("Late");
    // Setting slot 1 on a renderer without materials grows the list to two and leaves slot 0 null.
    ASSERT_TRUE(late.SetMaterial("materials/ground.json", 1));
    EXPECT_EQ(late.MaterialCount(), 2);
    EXPECT_EQ(late.SharedMaterial(0), nullptr);
    EXPECT_EQ(late.SharedMaterial(1), fresh);
    EXPECT_FALSE(late.SetMaterial("materials/absent.json", 0));
    EXPECT_EQ(late.SharedMaterial(1), fresh) << "a failed set changes nothing";
}

TEST_F(GraphicsTest, MaterialSlotsAndTextureEntriesInFiles) {
    Write("textures/dirt.png", "png");
    Write("materials/ground.json", R"({"color": "#808080"})");
    Write(
        "materials/tiled.json",
        R"({"textures": {"_DetailAlbedoMap": {"path": "textures/dirt.png", "scale": [4, 2], "offset": [0.5, 0]}}})");
    Write("materials/badscale.json",
          R"({"textures": {"_DetailAlbedoMap": {"path": "textures/dirt.png", "scale": 4}}})");
    // 1e39 fits in a double, so the text parses, but it is past the largest float, about 3.4e38.
    // The field check therefore reports it with a pointer, unlike 1e400, which stops the parser.
    Write("materials/huge.json", R"({"floats": {"_DetailAlbedoMapScale": 1e39}})");
    ASSERT_TRUE(LoadObjects(R"([{"name": "T", "id": "t", "components": [{"type": "MeshRenderer",
        "materials": ["materials/tiled.json", null]}]}])")
                    .empty());
    const MeshRenderer& t = Component<MeshRenderer>("t");
    EXPECT_EQ(t.MaterialCount(), 2);
    EXPECT_EQ(t.SharedMaterial(1), nullptr) << "null leaves a slot empty";
    const Material& tiled = *t.SharedMaterial(0);
    EXPECT_EQ(tiled.GetTexture(Material::kDetailTexture), "textures/dirt.png");
    EXPECT_EQ(tiled.GetTextureScale(Material::kDetailTexture), engine::Vec2(4, 2));
    EXPECT_EQ(tiled.GetTextureOffset(Material::DetailTextureId()), engine::Vec2(0.5f, 0));

    struct Case {
        const char* component;
        const char* wanted;
    };
    // Nine nulls exceed the limit of 8 although they name no material, so slots are counted, not
    // files.
    const Case cases[] = {
        {R"("materials": "materials/ground.json")", "expected a list"},
        {R"("materials": ["materials/ground.json", 3])", "slot 1: expected a material path"},
        {R"("materials": [null, null, null, null, null, null, null, null, null])", "at most 8"},
        {R"("material": "materials/badscale.json")",
         "/textures/_DetailAlbedoMap/scale: expected [x, y]"},
        {R"("material": "materials/huge.json")",
         "/floats/_DetailAlbedoMapScale: expected a number"},
    };
    for (const Case& c : cases) {
        const auto problems =
            LoadObjects(std::string(R"([{"name": "B", "components": [{"type": "MeshRenderer", )") +
                        c.component + "}]}]");
        ASSERT_EQ(problems.size(), 1u)
            << c.component << ": " << (problems.empty() ? "" : problems.back());
        EXPECT_NE(problems[0].find(c.wanted), std::string::npos) << problems[0];
    }
}

TEST_F(GraphicsTest, MaterialFloatsTexturesAndKeywords) {
    Material m;
    // The second argument is the fallback for a name that was never set, and reading does not add
    // an entry.
    EXPECT_FLOAT_EQ(m.GetFloat("_Missing", 0.5f), 0.5f);
    EXPECT_FALSE(m.HasFloat("_Missing"));
    m.SetFloat("_DetailAlbedoMapScale", 0.0f);
    m.SetFloat("_DetailAlbedoMapScale", 0.75f);
    EXPECT_TRUE(m.HasFloat("_DetailAlbedoMapScale"));
    EXPECT_FLOAT_EQ(m.GetFloat("_DetailAlbedoMapScale", 9.0f), 0.75f);
    EXPECT_EQ(m.Floats().size(), 1u) << "setting again replaces";

    EXPECT_FALSE(m.IsKeywordEnabled("_DETAIL_MULX2"));
    m.EnableKeyword("_DETAIL_MULX2");
    // Enabling twice stores the keyword once, so a single disable is enough to remove it.
    m.EnableKeyword("_DETAIL_MULX2");
    EXPECT_TRUE(m.IsKeywordEnabled("_DETAIL_MULX2"));
    EXPECT_EQ(m.Keywords().size(), 1u);
    m.DisableKeyword("_DETAIL_MULX2");
    m.DisableKeyword("_NEVER_ON");
    EXPECT_FALSE(m.IsKeywordEnabled("_DETAIL_MULX2"));

    m.SetTexture("_MainTex", "textures/a.png");
    EXPECT_EQ(m.MainTexture(), "textures/a.png") << "_MainTex is the main texture";
    m.SetTexture("_DetailAlbedoMap", "textures/dirt.png");
    EXPECT_EQ(m.GetTexture("_DetailAlbedoMap"), "textures/dirt.png");
    m.SetTexture("_DetailAlbedoMap", "");
    EXPECT_EQ(m.GetTexture("_DetailAlbedoMap"), "");
    EXPECT_EQ(m.TextureCount(), 1u) << "only the main texture is left";

    // Every change moves the version on, so a renderer can tell.
    const uint32_t before = m.Version();
    m.SetFloat("_DetailAlbedoMapScale", 0.5f);
    // Only the direction is checked, not the step. A renderer that remembers the last version it
    // used needs to redo its work only when the number differs.
    EXPECT_GT(m.Version(), before);
    const uint32_t unchanged = m.Version();
    m.DisableKeyword("_NEVER_ON");
    EXPECT_EQ(m.Version(), unchanged) << "removing an absent keyword changes nothing";
}

// [SECTION] Live lists

TEST_F(GraphicsTest, OnlyActiveEnabledComponentsAreListedForTheRenderer) {
    engine::SceneObject& parent = Active().CreateObject("Props");
    MeshRenderer& a = AddRenderer("A", &parent);
    MeshRenderer& b = AddRenderer("B", &parent);
    MeshRenderer& c = AddRenderer("C");
    // Looks the address up wherever it stands, so the checks hold even if removing an entry
    // reorders the list.
    auto listed = [&](const MeshRenderer& r) {
        const auto& all = Live().MeshRenderers();
        return std::find(all.begin(), all.end(), &r) != all.end();
    };
    // Adding a component to an active object lists it at once, with no frame run.
    EXPECT_EQ(Live().MeshRenderers().size(), 3u);

    a.SetEnabled(false);
    EXPECT_FALSE(listed(a));
    EXPECT_TRUE(listed(b) && listed(c)) << "removing one keeps the others";
    parent.SetActive(false);
    EXPECT_FALSE(listed(b));
    EXPECT_EQ(Live().MeshRenderers().size(), 1u);
    // Being listed needs both an active object and an enabled component, so A takes two calls to
    // return and B only this one.
    parent.SetActive(true);
    a.SetEnabled(true);
    EXPECT_TRUE(listed(a) && listed(b) && listed(c));

    engine::SceneObject& inactive = Active().CreateObject("Hidden", nullptr, false);
    // Added to an inactive object, so these wait: they enter the lists when the object is switched
    // on, not when they are made.
    inactive.AddComponent<engine::Light>();
    inactive.AddComponent<engine::LineRenderer>();
    inactive.AddComponent<engine::ParticleBurst>();
    EXPECT_TRUE(Live().Lights().empty());
    inactive.SetActive(true);
    EXPECT_EQ(Live().Lights().size(), 1u);
    EXPECT_EQ(Live().LineRenderers().size(), 1u);
    EXPECT_EQ(Live().ParticleBursts().size(), 1u);

    // A scene change empties the lists: nothing dangles for the next frame.
    EXPECT_TRUE(LoadObjects("[]").empty());
    EXPECT_TRUE(Live().MeshRenderers().empty());
    EXPECT_TRUE(Live().Lights().empty());
    EXPECT_TRUE(Live().LineRenderers().empty());
    EXPECT_TRUE(Live().ParticleBursts().empty());
}

TEST_F(GraphicsTest, MainCameraPrefersTheActiveSceneThenTheKeptOne) {
    // With no camera in either scene the answer is null, so callers have to check for it.
    EXPECT_EQ(Camera::Main(*Rt()), nullptr);
    engine::SceneObject& keptObject = Active().CreateObject("Kept camera");
    Camera& kept = keptObject.AddComponent<Camera>();
    Rt()->KeepAcrossLoads(keptObject);
    // The active scene has no camera now, because keeping the object moved it out, so the answer
    // comes from the kept scene.
    EXPECT_EQ(Camera::Main(*Rt()), &kept);

    Camera& minimap = Active().CreateObject("Minimap").AddComponent<Camera>();
    minimap.isMain = false;
    EXPECT_EQ(Camera::Main(*Rt()), &kept) << "a camera that is not main never wins";
    Camera& level = Active().CreateObject("Level camera").AddComponent<Camera>();
    // The level camera wins although the kept one was made first: the scene decides, not the age.
    EXPECT_EQ(Camera::Main(*Rt()), &level);
    level.SetEnabled(false);
    EXPECT_EQ(Camera::Main(*Rt()), &kept);
}

// [SECTION] Camera

TEST_F(GraphicsTest, CameraLooksAlongItsForwardInALeftHandedWorld) {
    engine::SceneObject& o = Active().CreateObject("Camera");
    Camera& camera = o.AddComponent<Camera>();
    camera.nearClip = 1.0f;
    camera.farClip = 100.0f;
    // Projects a world point and divides by w. A positive w means the point lies in front; for one
    // behind, the division would mirror x and y and could make a wrong picture look right.
    auto ndc = [&](Vec3 world) {
        const Vec4 clip =
            camera.ProjectionMatrix(16.0f / 9.0f) * camera.ViewMatrix() * Vec4(world, 1.0f);
        EXPECT_GT(clip.w, 0.0f) << "in front of the camera";
        return Vec3(clip) / clip.w;
    };
    struct Case {
        Vec3 position, eulerDegrees, ahead, right, up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}},
        // Yaw 90° turns the view from +z to +x; its right is then -z.
        {{5, 2, 0}, {0, 90, 0}, {10, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        // Pitched 90° down it looks at the ground; the top of the picture is +z.
        {{0, 10, 0}, {90, 0, 0}, {0, -10, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        o.GetTransform().SetPosition(c.position);
        o.GetTransform().SetEulerAngles(c.eulerDegrees);
        // A point straight ahead must land in the middle of the picture. That catches a wrong
        // viewing direction, and the offset points after it catch a mirrored axis.
        const Vec3 centre = ndc(c.position + c.ahead);
        EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
        EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
        // One unit sideways at ten units' distance; 0.05 is only there to tell a real shift from
        // rounding, since the exact value depends on the field of view.
        EXPECT_GT(ndc(c.position + c.ahead + c.right).x, 0.05f) << "right is right on screen";
        EXPECT_GT(ndc(c.position + c.ahead + c.up).y, 0.05f) << "up is up on screen";
    }
    // The last case left the camera high up and looking down. Back at the origin facing +z, a
    // point's z is its distance.
    o.GetTransform().SetPosition({0, 0, 0});
    o.GetTransform().SetEulerAngles({0, 0, 0});
    EXPECT_NEAR(ndc({0, 0, 1}).z, -1.0f, 1e-4f) << "the near plane";
    EXPECT_NEAR(ndc({0, 0, 100}).z, 1.0f, 1e-4f) << "the far plane";
    // A scaled camera object still draws at its pose.
    o.GetTransform().SetLocalScale({3, 3, 3});
    // If the scale entered the view matrix, a point at distance 1 would count as 1/3, closer than
    // the near plane, and its depth would not be -1.
    EXPECT_NEAR(ndc({0, 0, 10}).x, 0.0f, 1e-4f);
    EXPECT_NEAR(ndc({0, 0, 1}).z, -1.0f, 1e-4f);

    EXPECT_EQ(camera.BackgroundColor(Active()), Active().Settings().clearColor)
        << "alpha 0 uses the scene's colour";
}

// [SECTION] Particles

TEST_F(GraphicsTest, ParticlePlaysAreCountedAndTracedOnlyWhenLive) {
    engine::SceneObject& o = Active().CreateObject("Sale Puff");
    engine::ParticleBurst& burst = o.AddComponent<engine::ParticleBurst>();
    burst.Play();
    burst.Play();
    // PlayCount keeps adding up, while TakePendingPlays hands over what is new and sets that back
    // to zero. Taking leaves the count at 2, as the later check shows.
    EXPECT_EQ(burst.PlayCount(), 2);
    const auto plays = Rt()->GetTrace().Of("particles");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0]["object"], "Sale Puff");
    EXPECT_EQ(burst.TakePendingPlays(), 2) << "the renderer takes them";
    EXPECT_EQ(burst.TakePendingPlays(), 0);

    // Two ways to be off: first the component is disabled on an active object, then an enabled
    // component sits on an inactive one.
    burst.SetEnabled(false);
    burst.Play();
    burst.SetEnabled(true);
    o.SetActive(false);
    burst.Play();
    EXPECT_EQ(burst.PlayCount(), 2) << "a burst that is off plays nothing";
    EXPECT_EQ(Rt()->GetTrace().Of("particles").size(), 2u);
    o.SetActive(true);
    // A play refused while off is not saved up for the moment the object comes back.
    EXPECT_EQ(burst.TakePendingPlays(), 0);
}

}  // namespace
