// The data readers' JSON: the quick reader must build exactly the document the
// library's reader builds (values, number kinds, repeated keys), and leave every
// text it does not take plainly to the library, which words the errors.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/parse_json.h"

namespace {

using Json = nlohmann::json;

// Equal values of equal kinds all the way down (the library's == calls 1 and 1.0 equal).
::testing::AssertionResult Same(const Json& a, const Json& b, const std::string& at = "") {
    // Integers with and without a sign are different types too, so a 7 stored as signed fails
    // against an unsigned 7. Past this check both sides are of one kind, so each branch below
    // needs to test a alone.
    if (a.type() != b.type())
        return ::testing::AssertionFailure()
               << "at '" << at << "': " << a.type_name() << " " << a.dump() << " against "
               << b.type_name() << " " << b.dump();
    if (a.is_object()) {
        // Equal sizes plus every key of a found in b make the key sets equal, so b's keys need no
        // walk of their own.
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << "at '" << at << "': sizes";
        for (auto it = a.begin(); it != a.end(); ++it) {
            // Asked before b.at(), which throws on an absent key; this way the failure carries the
            // path.
            if (!b.contains(it.key()))
                return ::testing::AssertionFailure() << "at '" << at << "': no " << it.key();
            if (auto r = Same(*it, b.at(it.key()), at + "/" + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << "at '" << at << "': sizes";
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = Same(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        // Bit for bit: -0.0 and the last digit of a long fraction count.
        const double x = a.get<double>(), y = b.get<double>();
        if (std::memcmp(&x, &y, sizeof x) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at '" << at << "': " << x << " against " << y;
    }
    // Null, booleans, strings and integers are left, and with the types already matched the
    // library's == is exact for them.
    if (a != b)
        return ::testing::AssertionFailure()
               << "at '" << at << "': " << a.dump() << " against " << b.dump();
    return ::testing::AssertionSuccess();
}

// The library's own reading of a text: discarded when it refuses it.
Json Library(const std::string& text, bool comments) {
    return Json::parse(text, nullptr, /*allow_exceptions=*/false, comments);
}

// One row of the table. The label also becomes the test's name, so two labels must still differ
// once their punctuation and spaces are turned into underscores.
struct Case {
    const char* what;
    std::string text;
    bool comments = false;
};

class ParseJsonAgreesWithTheLibrary : public ::testing::TestWithParam<Case> {};

TEST_P(ParseJsonAgreesWithTheLibrary, SameDocumentOrSameRefusal) {
    const Case& c = GetParam();
    // The table doesn't say which texts are valid: the library's verdict picks the branch below,
    // so a new row needs no expected value.
    const Json expected = Library(c.text, c.comments);
    Json got;
    engine::Problems problems;
    const bool ok = engine::ParseJson(c.text, "f.json", got, problems, c.comments);
    if (expected.is_discarded()) {
        EXPECT_FALSE(ok) << got.dump();
        // Asserted, not expected, because the next lines index problems[0].
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].file, "f.json");
        // rfind with position 0 can match at the start alone, so a result of 0 means the reason
        // begins with this prefix.
        EXPECT_EQ(problems[0].reason.rfind("JSON parse error: ", 0), 0u) << problems[0].reason;
        EXPECT_TRUE(got.is_null());
    } else {
        // The message runs when the reader returns false, perhaps with no problem recorded, so it
        // checks for that before indexing.
        ASSERT_TRUE(ok) << (problems.empty() ? "" : problems[0].ToString());
        EXPECT_TRUE(problems.empty());
        EXPECT_TRUE(Same(got, expected));
    }
}

// Rows sit on both sides of the number limits: 18446744073709551615 still fits an unsigned 64-bit
// integer and one more becomes a double; 1e-400 underflows to zero and is accepted, while 1e400
// overflows and is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseJsonAgreesWithTheLibrary,
    ::testing::Values(
        Case{"nesting and every kind of value",
             R"( {"a": [1, -2, 3.5, true, false, null, "x", {}, []], "b": {"c": {"d": [[]]}}} )"},
        Case{"whole numbers: unsigned without a sign, signed with one",
             "[0, -0, 7, -7, 18446744073709551615, -9223372036854775808]"},
        Case{"whole numbers beyond 64 bits become doubles",
             "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]"},
        Case{"fractions and exponents",
             "[0.1, -0.0, 1e3, 1E-3, 2.5e+2, 1.7976931348623157e308, "
             "0.30000000000000004, 5e-324, 1e-400]"},
        Case{"escapes and surrogate pairs",
             R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u20ac", "\ud83d\ude00", ""])"},
        Case{"text beyond ASCII", "{\"name\": \"caf\xc3\xa9 \xe2\x82\xac\"}"},
        Case{"a repeated key keeps its last value", R"({"a": 1, "b": 2, "a": [3]})"},
        Case{"a byte order mark", "\xef\xbb\xbf{\"a\": 1}"},
        Case{"comments where allowed", "{\"a\": 1 // one\n, \"b\": /* two */ 2}", true},
        Case{"comments where not allowed", "{\"a\": 1 // one\n}"},
        Case{"a trailing comma", R"({"a": 1,})"}, Case{"a leading zero", "[01]"},
        Case{"a bare minus", "[-]"}, Case{"a fraction without digits", "[1.]"},
        Case{"an exponent without digits", "[1e]"}, Case{"a number beyond a double", "[1e400]"},
        Case{"an unknown escape", R"(["\q"])"}, Case{"a lone low surrogate", R"(["\udc00"])"},
        Case{"a high surrogate alone", R"(["\ud800x"])"},
        Case{"a control character in a string", "[\"a\tb\"]"},
        Case{"bytes that are not UTF-8", "[\"\xff\"]"}, Case{"an unterminated string", R"(["abc)"},
        Case{"a key that is not a string", "{1: 2}"},
        Case{"text after the document", R"({"a": 1} x)"}, Case{"two documents", "[1] [2]"},
        Case{"a misspelt word", "[tru]"}, Case{"nothing at all", "  "}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Test names may hold just letters, digits and underscores, so "a bare minus" becomes
        // a_bare_minus. The cast matters because isalnum is undefined for a negative char.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ParseJson, NestingPastTheLimitIsOneProblemAtTheBracketThatGoesTooDeep) {
    // As many nested arrays as the limit allows, which the first call must accept; wrapped in an
    // object, the same brackets go one level too deep.
    const std::string deepest(engine::kMaxJsonDepth, '[');
    const std::string closing(engine::kMaxJsonDepth, ']');
    Json out;
    engine::Problems problems;
    EXPECT_TRUE(engine::ParseJson(deepest + closing, "f.json", out, problems));
    EXPECT_TRUE(problems.empty());

    // With the limit at 256, the six characters before the brackets put the first at column 7. The
    // object is level 1, so the 256th bracket opens level 257, at column 6 + 256 = 262.
    EXPECT_FALSE(
        engine::ParseJson("{\"a\": " + deepest + "[]" + closing + "}", "f.json", out, problems));
    ASSERT_EQ(problems.size(), 1u);
    // The object is one level: the last of the brackets is the one too many.
    EXPECT_EQ(problems[0].pointer, "line 1, column " + std::to_string(6 + engine::kMaxJsonDepth));
    // The number is spelled out here, while the column above follows the constant: changing
    // kMaxJsonDepth means changing this text as well.
    EXPECT_NE(problems[0].reason.find("deeper than 256 levels"), std::string::npos);
}

TEST(ParseJson, ErrorsNameTheirLineAndColumn) {
    Json out;
    engine::Problems problems;
    EXPECT_FALSE(engine::ParseJson("{\n  \"a\": 1,\n  }", "f.json", out, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].pointer, "line 3, column 3");
}

// Every data file the game ships reads the same through both readers.
TEST(ParseJson, EveryShippedFileReadsAsTheLibraryReadsIt) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(TIDYROW_CONTENT_DIR))) {
        if (entry.path().extension() != ".json") continue;
        // Binary mode hands both readers the file's exact bytes, with no line-ending translation.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Json got;
        engine::Problems problems;
        ASSERT_TRUE(engine::ParseJson(text.str(), entry.path().string(), got, problems))
            << entry.path();
        // The library reads with comments off, so a shipped file that contains one comes back
        // discarded and fails here.
        EXPECT_TRUE(Same(got, Library(text.str(), false))) << entry.path();
        ++files;
    }
    // Keeps the loop from passing without having compared much, as it would if the content folder
    // were empty or the wrong one.
    EXPECT_GT(files, 40);
}

}  // namespace
