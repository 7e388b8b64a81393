// The patterns the end-to-end checks read traces and dumps with: a helper that
// matched too much would let every e2e test pass.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/json_pattern.h"

namespace {

using e2e::Json;

// One row of the table below: a pattern and whether it should match the shared line.
struct Case {
    const char* pattern;
    bool matches;
};

TEST(JsonPattern, MatchesFieldByField) {
    const Json line =
        Json::parse(R"({"frame": 30, "t": 0.5, "kind": "input", "at": 0.5, "joystick": [0.0, 1.0],
                                      "walk": {"to": "shed", "arrived": true}, "message": "walk to \"shed\" ok"})");
    // Rows that match stand beside near misses, so a rule that is too loose fails as well as one
    // that is too strict. For "t" at 0.5, "t>" with 0.5 fails on the bound itself while "t<=" with
    // 0.5 accepts it.
    for (const Case& c : {
             Case{R"({})", true},
             Case{R"({"kind": "input"})", true},
             Case{R"({"kind": "input", "frame": 30})", true},
             Case{R"({"kind": "input", "frame": 31})", false},
             Case{R"({"kind": "inputs"})", false},
             Case{R"({"nothing": null})", false},
             Case{R"({"joystick": [0, 1]})", true},      // numbers by value
             Case{R"({"joystick": [0, 1, 0]})", false},  // lists by length too
             Case{R"({"walk": {"to": "shed"}})", true},  // objects as patterns
             Case{R"({"walk": {"to": "tree"}})", false},
             Case{R"({"message~": "to \"sh.d\""})", true},
             Case{R"({"message~": "^ok"})", false},
             Case{R"({"joystick~": "\\[0\\.0,1\\.0\\]"})", true},  // a list's compact JSON
             Case{R"({"t>": 0.4, "t<=": 0.5})", true},
             Case{R"({"t>": 0.5})", false},
             Case{R"({"t>=": 0.5, "t<": 0.5})", false},
             Case{R"({"joystick>": [-0.1, 0.9], "joystick<": [0.1, 1.1]})", true},
             Case{R"({"joystick>": [-0.1, 1.0]})", false},
             Case{R"({"kind!": "log"})", true},
             Case{R"({"kind!": "input"})", false},
             Case{R"({"missing!": 3})", true},
             Case{R"({"missing>": 3})", false},
         }) {
        // Adds the pattern to a failure's message, since the expectations are on the same source
        // lines for each row.
        SCOPED_TRACE(c.pattern);
        std::string error;
        EXPECT_EQ(e2e::Matches(line, Json::parse(c.pattern), &error), c.matches);
        // A mismatch must leave `error` empty; only a malformed pattern may fill it, and
        // Checks::Match in the driver relies on that difference.
        EXPECT_EQ(error, "");
    }
}

TEST(JsonPattern, AMalformedPatternMatchesNothingAndSaysWhy) {
    const Json line = Json::parse(R"({"kind": "log", "t": 1})");
    // In turn an unclosed group, a bound that is text, and an expression that is a number. The
    // line has both "kind" and "t", so each pattern gets as far as its comparison.
    for (const char* pattern : {R"({"kind~": "("})", R"({"t>": "one"})", R"({"kind~": 3})"}) {
        SCOPED_TRACE(pattern);
        std::string error;
        EXPECT_FALSE(e2e::Matches(line, Json::parse(pattern), &error));
        EXPECT_NE(error, "");
    }
    std::string error;
    // The first text is valid JSON but not an object, the second breaks off; ParsePattern has to
    // refuse both.
    EXPECT_FALSE(e2e::ParsePattern("[1, 2]", error));
    EXPECT_FALSE(e2e::ParsePattern("{\"kind\": ", error));
    EXPECT_TRUE(e2e::ParsePattern(R"({"kind": "log"})", error));
}

TEST(JsonPattern, FindsLinesCountsThemAndChecksTheirOrder) {
    // The two scene_load lines stand at 0 and 2 with another kind between them, so an index into
    // the list cannot be mistaken for a count of matches.
    std::vector<Json> lines;
    for (const char* text :
         {R"({"kind": "scene_load", "index": 0})", R"({"kind": "log", "level": "info"})",
          R"({"kind": "scene_load", "index": 1})", R"({"kind": "money", "value": 5})"})
        lines.push_back(Json::parse(text));
    const Json load0 = Json::parse(R"({"kind": "scene_load", "index": 0})");
    const Json load1 = Json::parse(R"({"kind": "scene_load", "index": 1})");
    const Json money = Json::parse(R"({"kind": "money"})");

    EXPECT_EQ(e2e::FindLine(lines, load1), 2u);
    EXPECT_EQ(e2e::FindLine(lines, load0, 1), std::nullopt);
    EXPECT_EQ(e2e::CountLines(lines, Json::parse(R"({"kind": "scene_load"})")), 2u);
    EXPECT_EQ(e2e::FindOrder(lines, {load0, load1, money}), std::nullopt);
    EXPECT_EQ(e2e::FindOrder(lines, {load1, load0}), 1u);
    EXPECT_EQ(e2e::FindOrder(lines, {money, money}), 1u) << "one line does not stand for two";
}

TEST(JsonPattern, FindsDumpObjectsByIdThenNameWithTheirComponentsFields) {
    // "Hud" is the name of the first object and the id of the second, so a search that tried names
    // too early would return the wrong one. The label sits one level down, which makes the lookup
    // descend into children.
    const Json dump = Json::parse(R"({"frame": 7, "activeScene": {"objects": [
        {"id": "", "name": "Hud", "components": [], "children": [
          {"id": "moneyLabel", "name": "Money", "activeSelf": true,
           "components": [{"type": "Text", "enabled": true, "text": "120"},
                          {"type": "Text", "enabled": true, "text": "second"}], "children": []}]},
        {"id": "Hud", "name": "Other", "components": [], "children": []}]},
      "keptScene": {"objects": [{"id": "kept", "name": "Kept", "components": [], "children": []}]}})");

    EXPECT_EQ(e2e::FindDumpObject(dump, ".")->at("frame"), 7);
    EXPECT_EQ(e2e::FindDumpObject(dump, "Hud")->at("name"), "Other") << "an id before a name";
    // No object has the id "Money", so both scenes are searched by id in vain before the name is
    // tried.
    EXPECT_EQ(e2e::FindDumpObject(dump, "Money")->at("id"), "moneyLabel");
    // Found only if the search moves on to keptScene after activeScene has no such id.
    EXPECT_TRUE(e2e::FindDumpObject(dump, "kept"));
    EXPECT_FALSE(e2e::FindDumpObject(dump, "nobody"));
    const Json label = *e2e::FindDumpObject(dump, "moneyLabel");
    // The label has two Text components, "120" and "second"; "Text.text" must keep the first while
    // the object's own "activeSelf" stays in reach.
    EXPECT_TRUE(e2e::Matches(label, Json::parse(R"({"Text.text": "120", "activeSelf": true})")))
        << "the first component of a type speaks for it";
}

}  // namespace
