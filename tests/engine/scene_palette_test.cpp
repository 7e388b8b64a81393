// Colours by the palette's names: a scene's fields, its settings and a
// material take "gold" and "panel/80" from content/palette.json; a name the
// palette lacks, a bad opacity or a palette that cannot be read is one
// problem at the colour's pointer.
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/graphics/material.h"
#include "scene_test_fixtures.h"

namespace scene_test {
namespace {

// Each test writes a palette and the files that use it before it touches the runtime, because the
// fixture builds the runtime on first use, reading from that folder. The first test loads a scene
// and a material and compares the resolved colours. The other two go through CheckFile, which
// hands the problems back as a value, and match the pointer exactly but only a part of the reason.
constexpr const char* kPalette = R"({"colors": {"gold": "#ff8000", "panel": "#102030cc"}})";

TEST_F(SceneTest, ColoursNamedByThePaletteTakeItsValuesAndAnOpacity) {
    Write("palette.json", kPalette);
    Write("materials/gilt.json", R"({"color": "gold/50"})");
    Write("scenes/a.json", R"({"settings": {"ambient": "panel"},
      "objects": [{"id": "a", "components": [{"type": "SceneTestMover", "tint": "gold"}]},
                  {"id": "b", "components": [{"type": "SceneTestMover", "tint": "panel/0"}]}]})");
    Load("scenes/a.json");

    // Hex 80 is 128, so green is 128/255 and not 0.5; the six-digit form gives no alpha, which
    // then comes out as 1.
    EXPECT_EQ(Obj("a").GetComponent<Mover>()->tint, engine::Color(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    // An opacity replaces the palette's own alpha.
    EXPECT_EQ(Obj("b").GetComponent<Mover>()->tint.a, 0.0f);
    // Named without an opacity, "panel" keeps the palette's alpha: cc is 204, and 204/255 is 0.8.
    EXPECT_FLOAT_EQ(Active().Settings().ambient.a, 0xcc / 255.0f);
    engine::Problems problems;
    auto gilt = Rt()->GetAssets().Get<engine::Material>("materials/gilt.json", problems);
    // The assertion ends the test before a null material is used, and the message reads
    // problems[0] only if there is one.
    ASSERT_NE(gilt, nullptr) << (problems.empty() ? "" : problems[0].ToString());
    EXPECT_EQ(gilt->GetColor(), engine::Color(1.0f, 128 / 255.0f, 0.0f, 0.5f));
}

TEST_F(SceneTest, AColourThePaletteCannotGiveIsAProblemAtItsPointer) {
    Write("palette.json", kPalette);
    // Each reason is a fragment looked for in the full message. "Gold" differs from a defined name
    // only in its capital, and "gold/" has a slash with no number after it.
    const struct {
        const char* value;
        const char* reason;
    } cases[] = {
        {"golden", "no colour 'golden' in the palette (palette.json)"},
        {"gold/120", "opacity in per cent, 0 to 100"},
        {"gold/", "opacity in per cent"},
        {"gold/half", "opacity in per cent"},
        {"Gold", "a name of the palette"},
        {"#ff00", "expected a colour like \"#rrggbb\""},
    };
    for (const auto& c : cases) {
        Write("scenes/bad.json",
              std::string(R"({"objects": [{"components": [{"type": "SceneTestMover", "tint": ")") +
                  c.value + R"("}]}]})");
        const engine::Problems problems = Scenes().CheckFile("scenes/bad.json");
        ASSERT_EQ(problems.size(), 1u) << c.value;
        EXPECT_EQ(problems[0].pointer, "/objects/0/components/0/tint") << c.value;
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
    }
}

TEST_F(SceneTest, APaletteThatCannotBeReadIsNamedWhereAColourNeedsIt) {
    // "gold" is well formed here, yet the scene that uses only "gold" still gets a problem: one
    // bad entry spoils the whole palette.
    Write("palette.json", R"({"colors": {"gold": "#ff8000", "Bad Name": "#123"}})");
    Write("scenes/a.json",
          R"({"objects": [{"components": [{"type": "SceneTestMover", "tint": "gold"}]}]})");
    const engine::Problems problems = Scenes().CheckFile("scenes/a.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].pointer, "/objects/0/components/0/tint");
    EXPECT_NE(
        problems[0].reason.find("palette.json: /colors/Bad Name: a colour's name is lower-case"),
        std::string::npos)
        << problems[0].reason;
}

}  // namespace
}  // namespace scene_test
