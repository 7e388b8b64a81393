// Records: plain structs described like components, read as JSON objects in
// scene files, alone or in lists, and listed by `tidyrow types`.
#include <gtest/gtest.h>

#include <sstream>

#include "app/headless.h"
#include "app/scene_dump.h"
#include "scene_test_fixtures.h"

namespace record_test {

// A component holds records both in a list and alone, and one record holds another, so reading,
// reporting and listing all have to follow the nesting. Each type names its fields in Describe,
// and those names are what the JSON, the pointers and the type listing use. The first test loads a
// scene and dumps it again, the second breaks one thing at a time and checks where it is reported,
// and the third reads the printed types without a scene.
enum class Kind { Bottle, Can };

}  // namespace record_test

// A specialisation must sit in a namespace that encloses engine's template, and come before
// anything that instantiates it for Kind. That is why record_test is closed here and opened again
// below.
template <>
struct engine::EnumNames<record_test::Kind> {
    // The order of this table shows in the expected texts "expected one of: Bottle, Can" and "one
    // of Bottle, Can", so a new or moved entry changes them.
    static constexpr std::pair<record_test::Kind, const char*> kNames[] = {
        {record_test::Kind::Bottle, "Bottle"}, {record_test::Kind::Can, "Can"}};
};

namespace record_test {

// An icon by kind: a record inside a record.
struct IconByKind {
    Kind kind = Kind::Bottle;
    engine::Color tint{1, 1, 1, 1};
    static void Describe(engine::Fields<IconByKind>& f) {
        f.Add("kind", &IconByKind::kind).Add("tint", &IconByKind::tint);
    }
};

// Takes one field of each sort that a record must resolve: a template path, a number, an object id
// and a nested record. The struct's own name appears in problem texts and in the listing, so
// renaming it breaks the tests below.
struct RecordTestSlot {
    engine::TemplateRef piece;
    int index = 0;
    engine::SceneObject* anchor = nullptr;
    IconByKind icon;
    static void Describe(engine::Fields<RecordTestSlot>& f) {
        // Required() applies to the field added just before it, here index. The file must give
        // index even though the member has a default of 0.
        f.Add("piece", &RecordTestSlot::piece)
            .Add("index", &RecordTestSlot::index)
            .Required()
            .Add("anchor", &RecordTestSlot::anchor)
            .Add("icon", &RecordTestSlot::icon);
    }
};

class RecordTestShelf : public engine::Behaviour {
public:
    std::vector<RecordTestSlot> slots;
    RecordTestSlot featured;
    static void Describe(engine::Fields<RecordTestShelf>& f) {
        f.Add("slots", &RecordTestShelf::slots).Add("featured", &RecordTestShelf::featured);
    }
};

// Registers the component under its class name, which the scene files give as "type"; the
// fixture's RegisterTypes does not cover it.
TIDYROW_COMPONENT(RecordTestShelf);

}  // namespace record_test

namespace scene_test {
namespace {

using record_test::RecordTestShelf;

TEST_F(SceneTest, RecordsAndListsOfRecordsReadTheirFieldsAndReferences) {
    Write("templates/can.json", R"({"objects": [{"name": "Can"}]})");
    Write("scenes/a.json", R"({"objects": [
        {"name": "Spot", "id": "spot"},
        {"name": "Shelf", "components": [{"type": "RecordTestShelf",
          "slots": [{"piece": "templates/can.json", "index": 2, "anchor": "spot", "icon": {"kind": "Can"}},
                    {"index": 5, "icon": {"tint": "#ff0000"}}],
          "featured": {"index": 7}}]}]})");
    Load("scenes/a.json");
    // The shelf has no id, so Obj() cannot find it; it is the second root because the file lists
    // it after Spot.
    const RecordTestShelf& shelf = *Active().Roots()[1]->GetComponent<RecordTestShelf>();
    ASSERT_EQ(shelf.slots.size(), 2u);
    EXPECT_EQ(shelf.slots[0].index, 2);
    ASSERT_TRUE(shelf.slots[0].piece);
    EXPECT_EQ(shelf.slots[0].piece->Path(), "templates/can.json");
    // The id in the file has become a pointer to the live object of the same scene.
    EXPECT_EQ(shelf.slots[0].anchor, &Obj("spot"));
    EXPECT_EQ(shelf.slots[0].icon.kind, record_test::Kind::Can);
    // What a record leaves out keeps its default.
    EXPECT_EQ(shelf.slots[1].icon.kind, record_test::Kind::Bottle);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(shelf.slots[1].icon.tint, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(shelf.slots[1].anchor, nullptr);
    EXPECT_EQ(shelf.featured.index, 7);

    // The dump writes records back as objects of their fields.
    const nlohmann::ordered_json dump = app::DumpScenes(*Rt());
    const auto& written = dump["activeScene"]["objects"][1]["components"][0];
    EXPECT_EQ(written["slots"][0]["piece"], "templates/can.json");
    // The pointer is written back as the id "spot", not as the object's name "Spot".
    EXPECT_EQ(written["slots"][0]["anchor"], "spot");
    EXPECT_EQ(written["slots"][0]["icon"]["kind"], "Can");
    // A colour read from "#ff0000" is dumped as four numbers, not as the hex text.
    EXPECT_EQ(written["slots"][1]["icon"]["tint"],
              nlohmann::ordered_json::parse("[1.0, 0.0, 0.0, 1.0]"));
    EXPECT_EQ(written["featured"]["index"], 7);
}

TEST_F(SceneTest, ABadRecordIsReportedAtThePointerOfItsField) {
    // slots is raw JSON placed as the field's value, and pointer is relative to the component. A
    // missing field is reported at the record itself, as there is no member to point to, while an
    // unknown one is reported at its own key.
    struct Case {
        const char* slots;
        const char* pointer;
        const char* reason;
    } cases[] = {
        {R"([{"index": 1}, {"index": "two"}])", "/slots/1/index", "expected an integer"},
        {R"([{"index": 1, "colour": 3}])", "/slots/0/colour",
         "unknown field 'colour' of RecordTestSlot"},
        {R"([{"anchor": "spot"}])", "/slots/0", "missing required field 'index'"},
        {R"([{"index": 1, "icon": {"kind": "Jar"}}])", "/slots/0/icon/kind",
         "expected one of: Bottle, Can"},
        {R"([{"index": 1, "anchor": "nobody"}])", "/slots/0/anchor",
         "no object or component has id 'nobody'"},
        {R"([3])", "/slots/0", "expected an object with the fields of RecordTestSlot"},
        {R"({"index": 1})", "/slots", "expected a list"},
    };
    for (const Case& c : cases) {
        // Spot comes first, so the faulty component is under /objects/1; the second slot's bad
        // index gives /objects/1/components/0/slots/1/index. Spot also lets the anchor "spot"
        // resolve, which leaves the missing index as the only problem in that case.
        Write("scenes/bad.json", std::string(R"({"objects": [{"name": "Spot", "id": "spot"},
            {"components": [{"type": "RecordTestShelf", "slots": )") +
                                     c.slots + "}]}]}");
        const engine::Problems problems = Scenes().CheckFile("scenes/bad.json");
        ASSERT_EQ(problems.size(), 1u) << c.slots;
        EXPECT_EQ(problems[0].pointer, std::string("/objects/1/components/0") + c.pointer)
            << c.slots;
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
    }
}

TEST(RecordTypes, TypesListsRecordsWithTheirFields) {
    std::ostringstream out;
    app::RunTypes(out);
    const std::string text = out.str();
    // The leading newline ties the match to a heading at the start of a line, and the fields
    // follow in the order Describe adds them.
    EXPECT_NE(
        text.find(
            "\nRecordTestShelf\n  slots: list of RecordTestSlot\n  featured: RecordTestSlot\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find("\nRecordTestSlot (record)\n  piece: template path\n  index: integer (required)\n"
                  "  anchor: object id\n  icon: IconByKind\n"),
        std::string::npos)
        << text;
    // The shelf reaches IconByKind only through RecordTestSlot, so this shows that records inside
    // records are listed too.
    EXPECT_NE(text.find("\nIconByKind (record)\n  kind: one of Bottle, Can\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace scene_test
