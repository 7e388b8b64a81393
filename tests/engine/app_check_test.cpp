// `tidyrow check FILES...`: which arguments name a file of the content folder.
#include <fstream>

#include <gtest/gtest.h>

#include "app/headless.h"
#include "support/test_runtime.h"

namespace {

namespace fs = std::filesystem;

// Lays out a temporary tree with one file inside the content folder and two outside it, then
// passes nine spellings of those paths to app::ToContentPath. An accepted argument comes back
// relative to the content folder with its ".." steps folded away; a refused one comes back empty,
// with the reason in the out-string.
TEST(CheckArguments, ContentPathsAndFilesInsideTheContentFolder) {
    testing_support::TempDir dir;
    const fs::path content = dir.Path() / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(dir.Path() / "elsewhere");
    std::ofstream(content / "scenes" / "plot.json") << "{}";
    std::ofstream(dir.Path() / "elsewhere" / "plot.json") << "{}";
    std::ofstream(dir.Path() / "outside.json") << "{}";

    struct Case {
        std::string argument;
        std::string contentPath;  // empty: refused
        std::string why;          // part of the reason when refused
    };
    // The relative "../outside.json" is looked up as content and refused as "no such file",
    // although such a file does exist beside the folder; only absolute paths get the "not inside"
    // reason.
    const Case cases[] = {
        {"scenes/plot.json", "scenes/plot.json", ""},
        {"scenes/../scenes/plot.json", "scenes/plot.json", ""},
        {(content / "scenes" / "plot.json").string(), "scenes/plot.json", ""},
        {(content / "scenes" / ".." / "scenes" / "plot.json").string(), "scenes/plot.json", ""},
        {(dir.Path() / "outside.json").string(), "", "not inside the content folder"},
        {(content / ".." / "outside.json").string(), "", "not inside the content folder"},
        {(dir.Path() / "elsewhere" / "plot.json").string(), "", "not inside the content folder"},
        {"../outside.json", "", "no such file"},
        {"scenes/missing.json", "", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Fresh for each case, so a reason left by an earlier refusal can't satisfy a later one.
        std::string whyNot;
        EXPECT_EQ(app::ToContentPath(c.argument, content, whyNot), c.contentPath);
        if (c.contentPath.empty()) {
            EXPECT_NE(whyNot.find(c.why), std::string::npos) << whyNot;
        }
    }
}

}  // namespace
