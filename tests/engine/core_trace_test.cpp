// The trace file as QA reads it: every line valid JSON whatever bytes a log
// line holds, and a file that could not be written in full reported, never
// passed off as whole.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "app/run_end.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "support/test_runtime.h"

namespace {

namespace fs = std::filesystem;

// nlohmann's parser throws on a line that is not valid JSON, bad UTF-8 in a string included, so
// such a line fails the calling test without an extra check. Call this once the trace is closed,
// or lines still buffered are missing.
std::vector<nlohmann::json> ReadLines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(TraceFile, BytesThatAreNotUtf8AreReplacedAndTheRunGoesOn) {
    testing_support::TempDir dir;
    // A regular file stands where the path needs a folder, so no directory can be created below
    // it.
    std::ofstream(dir.Path() / "notAFolder") << "x";
    // A data folder named in another encoding, which cannot be made: the
    // runtime's own log lines then carry the raw bytes.
    engine::RuntimeOptions options =
        testing_support::TestOptions(dir.Path() / "notAFolder" / "saves-\xe9t\xe9");
    options.traceFile = dir.Path() / "trace.jsonl";
    {
        engine::Runtime runtime(options);
        // E2 opens a three-byte character but a space follows its second byte, and FF never occurs
        // in UTF-8. The cut pair becomes one U+FFFD, not two.
        runtime.GetLog().Info("a cut sequence \xe2\x82 and a lone byte \xff");
        runtime.Frame(1.0f / 60.0f);
        runtime.Shutdown();
        EXPECT_FALSE(runtime.GetTrace().WriteFailed());
    }
    const auto lines = ReadLines(options.traceFile);
    bool sawFolder = false, sawBytes = false;
    for (const auto& line : lines) {
        if (line["kind"] != "log") continue;
        const std::string message = line["message"];
        // EF BF BD is U+FFFD in UTF-8. E9 would open a three-byte character, but the t after it
        // cannot continue one, so the t survives between two replacements.
        sawFolder |= message.find("saves-\xef\xbf\xbdt\xef\xbf\xbd") != std::string::npos;
        sawBytes |= message.find("a cut sequence \xef\xbf\xbd and a lone byte \xef\xbf\xbd") !=
                    std::string::npos;
    }
    EXPECT_TRUE(sawFolder) << "the folder's name, with U+FFFD for each bad byte";
    EXPECT_TRUE(sawBytes);
}

TEST(TraceFile, AFileThatCannotBeWrittenIsReportedAndFailsTheRun) {
    // On Linux /dev/full opens normally and answers writes with ENOSPC, so the trouble starts only
    // when the buffer is written out.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand in for a full disk";
    engine::RuntimeOptions options = testing_support::TestOptions({});
    options.traceFile = "/dev/full";
    testing_support::TestRuntime rt(options);
    // Enough lines to overflow the file buffer while frames run.
    for (int i = 0; i < 200; ++i) {
        rt->GetLog().Info("line {} of a long run", i);
        rt.Frames(1);
    }
    EXPECT_TRUE(rt->GetTrace().WriteFailed())
        << "the failure is seen during the run, not only at the end";

    // These lines come from the trace object in memory; the device keeps nothing, so the report of
    // the failure could not be read back from the file.
    const auto errors = rt->GetTrace().Of("log");
    int reported = 0;
    for (const auto& line : errors)
        if (line["level"] == "error" &&
            line["message"].get<std::string>().find("cannot write the trace file /dev/full") !=
                std::string::npos)
            ++reported;
    EXPECT_EQ(reported, 1) << "one log line when the trace is cut, not one per lost line";

    // EndRun is handed 0 and must answer with OutputFailed instead, because the trace is
    // incomplete.
    EXPECT_EQ(app::EndRun(*rt, 0), static_cast<int>(app::ExitCode::OutputFailed));
    EXPECT_NE(rt->GetTrace().WriteError().find("No space left on device"), std::string::npos)
        << rt->GetTrace().WriteError();
}

TEST(TraceFile, AFailureInTheLastBufferedLinesIsFoundAtClose) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand in for a full disk";
    engine::RuntimeOptions options = testing_support::TestOptions({});
    options.traceFile = "/dev/full";
    testing_support::TestRuntime rt(options);
    rt->GetLog().Info("one short line");  // still in the buffer
    rt.Frames(1);
    // One frame's output fits in the buffer, so nothing has reached the device yet. EndRun forces
    // the write-out, and the error appears only there.
    EXPECT_FALSE(rt->GetTrace().WriteFailed());
    EXPECT_EQ(app::EndRun(*rt, static_cast<int>(app::ExitCode::Ok)),
              static_cast<int>(app::ExitCode::OutputFailed));
}

TEST(TraceFile, AWholeTraceKeepsTheRunsExitCode) {
    testing_support::TempDir dir;
    engine::RuntimeOptions options = testing_support::TestOptions({});
    options.traceFile = dir.Path() / "trace.jsonl";
    testing_support::TestRuntime rt(options);
    rt->GetLog().Info("a line to keep");
    rt.Frames(3);
    EXPECT_EQ(app::EndRun(*rt, static_cast<int>(app::ExitCode::InputScript)),
              static_cast<int>(app::ExitCode::InputScript));
    // The runtime is still alive here, so the lines must have reached the disk by the end of
    // EndRun, not in a destructor.
    EXPECT_FALSE(ReadLines(options.traceFile).empty());
}

}  // namespace
