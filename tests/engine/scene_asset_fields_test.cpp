// Pictures, textures and sounds named by path, and data files of a declared
// type loaded once and shared.
#include <gtest/gtest.h>

#include "engine/scene/asset_fields.h"
#include "scene_test_fixtures.h"

namespace asset_test {

// One entry of the data file's list. Only kind is marked Required, so {"kind": "Bottle"} reads
// without complaint and leaves picture empty.
struct IconEntry {
    std::string kind;
    engine::PicturePath picture;
    static void Describe(engine::Fields<IconEntry>& f) {
        f.Add("kind", &IconEntry::kind).Required().Add("picture", &IconEntry::picture);
    }
};

// The type the data files below declare in their "type" key. A DataRef field checks that name, so
// a file declaring "Prices" is refused where this type is expected.
struct AssetTestIcons {
    std::vector<IconEntry> icons;
    static void Describe(engine::Fields<AssetTestIcons>& f) {
        f.Add("icons", &AssetTestIcons::icons);
    }
};

// Holds one field of each asset kind under test, so a single component in a scene can exercise all
// three readers.
class AssetTestBadge : public engine::Behaviour {
public:
    engine::PicturePath picture;
    engine::TexturePath texture;
    engine::DataRef<AssetTestIcons> icons;
    static void Describe(engine::Fields<AssetTestBadge>& f) {
        f.Add("picture", &AssetTestBadge::picture)
            .Add("texture", &AssetTestBadge::texture)
            .Add("icons", &AssetTestBadge::icons);
    }
};

TIDYROW_COMPONENT(AssetTestBadge);

}  // namespace asset_test

namespace scene_test {
namespace {

using asset_test::AssetTestBadge;

class AssetFieldTest : public SceneTest {
protected:
    // gtest builds a new fixture for each test, so these files are written again before every test
    // body and a test may add its own beside them.
    AssetFieldTest() {
        Write("ui/coin.png", "png");
        Write("ui/grass.jpg", "jpg");
        Write("sounds/ding.wav", "wav");
        Write("data/icons.json", R"({"type": "AssetTestIcons", "icons": [
            {"kind": "Can", "picture": "ui/coin.png"}, {"kind": "Bottle"}]})");
    }
};

TEST_F(AssetFieldTest, PathsAreCheckedAndADataFileIsLoadedOnceAndShared) {
    // Both objects name the same data file, which sets up the sharing check. The second gives
    // picture as null and leaves texture out.
    Write("scenes/a.json", R"({"objects": [
        {"components": [{"type": "AssetTestBadge", "picture": "ui/coin.png", "texture": "ui/grass.jpg",
                         "icons": "data/icons.json"}]},
        {"components": [{"type": "AssetTestBadge", "icons": "data/icons.json", "picture": null}]}]})");
    Load("scenes/a.json");
    const AssetTestBadge& a = *Active().Roots()[0]->GetComponent<AssetTestBadge>();
    const AssetTestBadge& b = *Active().Roots()[1]->GetComponent<AssetTestBadge>();
    EXPECT_EQ(a.picture.path, "ui/coin.png");
    EXPECT_EQ(a.texture.path, "ui/grass.jpg");
    EXPECT_TRUE(b.picture.empty());
    ASSERT_TRUE(a.icons);
    // Asserted rather than expected, because the lines after it index entries 0 and 1.
    ASSERT_EQ(a.icons->icons.size(), 2u);
    EXPECT_EQ(a.icons->icons[0].kind, "Can");
    EXPECT_EQ(a.icons->icons[0].picture.path, "ui/coin.png");
    EXPECT_TRUE(a.icons->icons[1].picture.empty());
    EXPECT_EQ(a.icons.asset, b.icons.asset);  // one load, shared
}

TEST_F(AssetFieldTest, BadPathsAndBadDataFilesAreReportedWithTheirPointers) {
    Write("data/wrong_type.json", R"({"type": "Prices", "icons": []})");
    // Entry 1 names a missing picture and also lacks its required kind, so more than one thing is
    // wrong with it. The table below expects the picture to be the first one reported.
    Write("data/bad_entry.json",
          R"({"type": "AssetTestIcons", "icons": [{"kind": "Can"}, {"picture": "ui/none.png"}]})");
    struct Case {
        const char* field;
        const char* pointer;  // after /objects/0/components/0
        const char* reason;
    } cases[] = {
        {R"("picture": "ui/none.png")", "/picture", "picture not found: ui/none.png"},
        {R"("picture": "sounds/ding.wav")", "/picture",
         "'sounds/ding.wav' is not a picture file (.png)"},
        {R"("texture": "../outside.png")", "/texture", "leaves content/"},
        {R"("texture": 3)", "/texture", "expected texture path inside content/"},
        {R"("icons": "data/missing.json")", "/icons", "data file data/missing.json"},
        {R"("icons": "data/wrong_type.json")", "/icons",
         "data file data/wrong_type.json: /type: a Prices file where a AssetTestIcons is expected"},
        {R"("icons": "data/bad_entry.json")", "/icons",
         "data/bad_entry.json: /icons/1/picture: picture not found"},
    };
    // Each round overwrites the same scene file with one bad field. CheckFile may return further
    // problems, so at least one is required and just the first is compared: its pointer exactly,
    // its reason by a contained part.
    for (const Case& c : cases) {
        Write("scenes/bad.json",
              std::string(R"({"objects": [{"components": [{"type": "AssetTestBadge", )") + c.field +
                  R"(}]}, {"name": "Other"}]})");
        const engine::Problems problems = Scenes().CheckFile("scenes/bad.json");
        ASSERT_GE(problems.size(), 1u) << c.field;
        EXPECT_EQ(problems[0].pointer, std::string("/objects/0/components/0") + c.pointer)
            << c.field;
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
    }
}

}  // namespace
}  // namespace scene_test
