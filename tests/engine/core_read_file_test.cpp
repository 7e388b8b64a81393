// Reading data files whole: only regular files, only up to a cap, so a FIFO,
// a device or a wrong huge file named as a script or a scene cannot hang or
// swamp the reader.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/animator_controller.h"
#include "engine/core/assets.h"
#include "engine/core/read_file.h"
#include "engine/graphics/material.h"
#include "engine/scene/scene_file.h"
#include "support/test_runtime.h"

namespace {

using engine::ReadFileStatus;

TEST(ReadRegularFile, ReadsRegularFilesUpToTheCapAndRefusesEverythingElse) {
    testing_support::TempDir dir;
    const auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.Path() / name, std::ios::binary) << text;
        return dir.Path() / name;
    };
    const auto fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::filesystem::path path;
        size_t cap;
        ReadFileStatus status;
        std::string text;    // read when Ok
        std::string whyNot;  // part of the reason otherwise
    };
    for (const Case& c : {
             Case{file("script.json", "{\"events\": []}"), 14, ReadFileStatus::Ok,
                  "{\"events\": []}", ""},
             Case{file("empty.json", ""), 10, ReadFileStatus::Ok, "", ""},
             Case{file("big.json", std::string(1025, 'x')), 1024, ReadFileStatus::TooLarge, "",
                  "larger than 1 KiB"},
             Case{dir.Path() / "missing.json", 10, ReadFileStatus::Missing, "", "no such file"},
             Case{dir.Path() / "missing" / "deeper.json", 10, ReadFileStatus::Missing, "",
                  "no such file"},
             Case{dir.Path(), 10, ReadFileStatus::NotRegular, "", "a folder"},
             Case{fifo, 10, ReadFileStatus::NotRegular, "", "a FIFO"},
             Case{"/dev/zero", 1024, ReadFileStatus::NotRegular, "", "a device"},
         }) {
        SCOPED_TRACE(c.path.string());
        std::string text = "left over", whyNot;
        EXPECT_EQ(engine::ReadRegularFile(c.path, c.cap, text, whyNot), c.status);
        EXPECT_EQ(text, c.text);
        EXPECT_NE(whyNot.find(c.whyNot), std::string::npos) << whyNot;
    }
    EXPECT_EQ(engine::DescribeByteCount(16 * 1024 * 1024), "16 MiB");
    EXPECT_EQ(engine::DescribeByteCount(1), "1 byte");
    EXPECT_EQ(engine::DescribeByteCount(1500), "1500 bytes");
}

// A FIFO named by mistake as a scene, a controller or a material is a problem
// with the reason, not a load that waits forever for a writer.
TEST(ReadRegularFile, TheDataReadersRefuseAFifo) {
    testing_support::TempDir dir;
    for (const char* name : {"scene.json", "controller.json", "material.json"})
        ASSERT_EQ(::mkfifo((dir.Path() / name).c_str(), 0600), 0);
    engine::Assets assets(dir.Path());
    engine::Problems problems;
    engine::Json json;
    EXPECT_FALSE(engine::ReadJsonFile(dir.Path() / "scene.json", "scene.json", json, problems));
    EXPECT_EQ(assets.Get<engine::AnimatorController>("controller.json", problems), nullptr);
    EXPECT_EQ(assets.Get<engine::Material>("material.json", problems), nullptr);
    ASSERT_EQ(problems.size(), 3u);
    for (const engine::Problem& p : problems)
        EXPECT_NE(p.reason.find("not a regular file"), std::string::npos) << p.reason;
}

}  // namespace
