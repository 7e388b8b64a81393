// The end-to-end test driver: runs the built `tidyrow` as one case file
// (written by tidyrow_e2e_test() in run_and_check.cmake) describes, then
// checks its exit code, its output, the trace as JSON lines and objects of the
// dump. Prints the command, the output and every failed check; exits 1 when
// any check failed.
//
//   tidyrow_e2e --tidyrow PATH CASE.json
#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/json_pattern.h"

namespace fs = std::filesystem;
using e2e::Json;

namespace {

// A file that cannot be opened reads as an empty string, not as an error. main relies on this for
// a missing case file: the empty text fails to parse and the program ends with 2.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on after the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty: it would be found at each position and the loop would
// not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A value that is not a list, such as the null of a key the case leaves out, gives no strings. An
// item that is not a string makes get throw.
std::vector<std::string> Strings(const Json& list) {
    std::vector<std::string> out;
    if (list.is_array())
        for (const Json& item : list) out.push_back(item.get<std::string>());
    return out;
}

// The files `pattern` names: itself when it exists, or, when its last part has
// a wildcard (* or ?), the entries of its folder that match.
std::vector<fs::path> Existing(const fs::path& pattern) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string name = pattern.filename().string();
    if (name.find_first_of("*?") == std::string::npos) {
        if (fs::exists(pattern, ec)) found.push_back(pattern);
        return found;
    }
    // With `ec` given, a folder that does not exist yields no entries instead of an exception.
    // fnmatch gets no flags, so * also matches names that begin with a dot.
    for (const fs::directory_entry& entry : fs::directory_iterator(pattern.parent_path(), ec))
        if (fnmatch(name.c_str(), entry.path().filename().c_str(), 0) == 0)
            found.push_back(entry.path());
    return found;
}

struct Run {
    // Stays -1 when no child could be started; otherwise the child's exit code, or 128 plus the
    // number of the signal that ended it.
    int exitCode = -1;
    std::string out, err;
    bool timedOut = false;
    bool killedAtLine = false;
};

// Watches a growing trace file for a line that matches a pattern; a line still
// being written (no newline yet) waits for the next look.
class TraceWatch {
public:
    TraceWatch(fs::path file, Json pattern)
        : _file(std::move(file)), _pattern(std::move(pattern)) {}
    // Each call reads on from where the last one stopped and tests the completed lines in turn. At
    // a match it returns at once and leaves the later lines in `_partial` for the next call. A
    // trace file that does not exist yet is simply no match.
    bool Seen() {
        std::ifstream in(_file, std::ios::binary);
        if (!in) return false;
        in.seekg(static_cast<std::streamoff>(_offset));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        _partial += chunk;
        _offset += chunk.size();
        for (size_t end; (end = _partial.find('\n')) != std::string::npos;) {
            // With exceptions off, a line that is not JSON becomes a discarded value and is passed
            // over.
            const Json line = Json::parse(_partial.substr(0, end), nullptr, false);
            _partial.erase(0, end + 1);
            if (!line.is_discarded() && e2e::Matches(line, _pattern, nullptr)) return true;
        }
        return false;
    }

private:
    fs::path _file;
    Json _pattern;
    // Bytes of the file already taken into `_partial`, so that no part of the trace is read twice.
    size_t _offset = 0;
    std::string _partial;
};

// Runs `argv` in `work` with stdout and stderr to files there; kills it after `timeout`,
// or with SIGKILL as soon as `killAt` sees its line.
Run Execute(const std::vector<std::string>& argv, const fs::path& work,
            const std::vector<std::pair<std::string, std::string>>& env,
            std::chrono::seconds timeout, TraceWatch* killAt = nullptr) {
    const fs::path outFile = work / "stdout.txt";
    const fs::path errFile = work / "stderr.txt";
    std::vector<char*> args;
    // The pointers lead into the strings of `argv`, which outlive the call. execv needs the null
    // pointer after the last one to find the end.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Empties the stdio buffers before the fork. Otherwise the child would inherit a copy of
    // unwritten text and write it a second time when freopen closes its old stdout.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child leaves with _exit, which runs no exit handlers inherited from the parent. The
        // codes 126 (setup failed) and 127 (execv failed) reach the checks as the run's exit code.
        if (chdir(work.c_str()) != 0) _exit(126);
        if (!std::freopen(outFile.c_str(), "w", stdout) ||
            !std::freopen(errFile.c_str(), "w", stderr))
            _exit(126);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // execv does not search PATH and returns only on failure. A relative argv[0] is looked up
        // from `work`, since chdir came first.
        execv(args[0], args.data());
        _exit(127);
    }
    Run run;
    if (child < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // Asked first in each round, so a child already seen to have ended keeps its own status
        // and is not reported as killed or timed out.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (killAt && killAt->Seen()) {
            kill(child, SIGKILL);
            // Blocks until the child is reaped, so that `status` is filled in before the loop is
            // left.
            waitpid(child, &status, 0);
            run.killedAtLine = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by SIGKILL (9) gives 128 + 9 = 137, so a case can expect that code like any
    // other.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.exitCode = 128 + WTERMSIG(status);
    run.out = ReadText(outFile);
    run.err = ReadText(errFile);
    return run;
}

// Collects failures instead of stopping at the first, so that one run of a case can report
// several.
class Checks {
public:
    void Fail(const std::string& message) { _failures.push_back(message); }
    bool Ok() const { return _failures.empty(); }
    void Print(std::ostream& out) const {
        for (const std::string& f : _failures) out << "  - " << f << "\n";
    }

    // A pattern from the case; a bad one is a failure of the test itself.
    std::optional<Json> Pattern(const Json& text) {
        std::string error;
        std::optional<Json> pattern = e2e::ParsePattern(text.get<std::string>(), error);
        if (!pattern) Fail(error);
        return pattern;
    }
    // `error` is filled by a malformed pattern, not by a plain mismatch. CheckDump then adds its
    // own message as well, because the result is false.
    bool Match(const Json& value, const Json& pattern) {
        std::string error;
        const bool matched = e2e::Matches(value, pattern, &error);
        if (!error.empty()) Fail("bad pattern " + pattern.dump() + ": " + error);
        return matched;
    }

private:
    std::vector<std::string> _failures;
};

// A few lines of the same kind as the pattern, to show what was there instead.
void ShowKin(std::ostringstream& out, const std::vector<Json>& lines, const Json& pattern) {
    if (!pattern.contains("kind")) return;
    int shown = 0;
    for (const Json& line : lines) {
        if (line.value("kind", "") != pattern["kind"]) continue;
        // Five lines are printed; a sixth of the kind prints only the ellipsis and ends the list.
        if (shown++ == 5) {
            out << "\n      …";
            break;
        }
        out << "\n      " << line.dump();
    }
    if (shown == 0) out << "\n      (no line of that kind)";
}

void CheckTrace(const Json& c, const fs::path& trace, Checks& checks) {
    // Without trace expectations the file is not opened, so a run that is given no --trace does
    // not fail for lacking one.
    const bool wanted = !c["trace_has"].empty() || !c["trace_lacks"].empty() ||
                        !c["trace_order"].empty() || !c["trace_count"].empty();
    if (!wanted) return;
    std::vector<Json> lines;
    std::string error;
    if (!e2e::ReadJsonLines(trace.string(), lines, error)) return checks.Fail(error);

    for (const Json& text : c["trace_has"]) {
        const auto pattern = checks.Pattern(text);
        if (!pattern) continue;
        if (!e2e::FindLine(lines, *pattern)) {
            std::ostringstream message;
            message << "no trace line matches " << pattern->dump() << "; lines of that kind:";
            ShowKin(message, lines, *pattern);
            checks.Fail(message.str());
        }
    }
    for (const Json& text : c["trace_lacks"]) {
        const auto pattern = checks.Pattern(text);
        if (!pattern) continue;
        if (const auto at = e2e::FindLine(lines, *pattern))
            checks.Fail("a trace line matches " + pattern->dump() +
                        ", which it must not: " + lines[*at].dump());
    }
    if (!c["trace_order"].empty()) {
        std::vector<Json> patterns;
        // Patterns that do not parse are recorded as failures and left out, so the index FindOrder
        // returns belongs to `patterns`, not to the case's own list.
        for (const Json& text : c["trace_order"])
            if (auto pattern = checks.Pattern(text)) patterns.push_back(std::move(*pattern));
        if (const auto missing = e2e::FindOrder(lines, patterns)) {
            std::ostringstream message;
            message << "trace lines out of order: nothing matches " << patterns[*missing].dump()
                    << (*missing > 0 ? " after the lines matching the patterns before it" : "")
                    << "; lines of that kind:";
            ShowKin(message, lines, patterns[*missing]);
            checks.Fail(message.str());
        }
    }
    for (const Json& pair : c["trace_count"]) {
        const auto pattern = checks.Pattern(pair[1]);
        if (!pattern) continue;
        // The count is compared as text: two matching lines agree with "2" but not with "02".
        const std::string expected = pair[0].get<std::string>();
        const size_t count = e2e::CountLines(lines, *pattern);
        if (std::to_string(count) != expected)
            checks.Fail(std::to_string(count) + " trace lines match " + pattern->dump() +
                        ", expected " + expected);
    }
}

void CheckDump(const Json& c, const fs::path& dumpFile, Checks& checks) {
    if (c["dump"].empty() && c["dump_absent"].empty()) return;
    if (!fs::exists(dumpFile)) return checks.Fail("no dump was written");
    Json dump;
    try {
        dump = Json::parse(ReadText(dumpFile));
    } catch (const Json::exception& e) {
        return checks.Fail(std::string("the dump is not JSON: ") + e.what());
    }
    for (const Json& pair : c["dump"]) {
        const std::string wanted = pair[0].get<std::string>();
        const auto pattern = checks.Pattern(pair[1]);
        if (!pattern) continue;
        const std::optional<Json> object = e2e::FindDumpObject(dump, wanted);
        if (!object) {
            checks.Fail("the dump has no object " + wanted);
            continue;
        }
        if (!checks.Match(*object, *pattern)) {
            Json shown = Json::object();
            // Children are left out to keep a whole subtree out of the message. The "Type.field"
            // entries FindDumpObject adds are shown.
            for (const auto& [key, value] : object->items())
                if (key != "children") shown[key] = value;
            checks.Fail("object " + wanted + " does not match " + pattern->dump() + ": it is " +
                        shown.dump());
        }
    }
    // "." is skipped because it names the dump itself, which is found in any case.
    for (const Json& wanted : c["dump_absent"])
        if (wanted != "." && e2e::FindDumpObject(dump, wanted.get<std::string>()))
            checks.Fail("the dump has an object " + wanted.get<std::string>() +
                        ", which should be gone");
}

}  // namespace

// Exits 2 for wrong usage or a case that is not JSON, and 1 for failed checks. `c` is not const,
// so operator[] turns a missing key into null: a missing list is empty, while a missing string
// such as "name" throws.
int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "--tidyrow") {
        std::cerr << "usage: tidyrow_e2e --tidyrow PATH CASE.json\n";
        return 2;
    }
    const std::string tidyrow = argv[2];
    Json c;
    try {
        c = Json::parse(ReadText(argv[3]));
    } catch (const Json::exception& e) {
        std::cerr << "tidyrow_e2e: " << argv[3] << ": " << e.what() << "\n";
        return 2;
    }
    const std::string name = c["name"];
    const fs::path work = c["work"].get<std::string>();
    const fs::path content = work / "content";
    // With /tmp/w as the work folder, "@CONTENT@/a.json" becomes "/tmp/w/content/a.json".
    auto expand = [&](const std::string& text) {
        return Replace(Replace(text, "@WORK@", work.string()), "@CONTENT@", content.string());
    };

    std::error_code ec;
    // Clears what an earlier run left, so that an old dump or output cannot meet a check and an
    // old trace cannot set off `killAt` at once.
    fs::remove_all(work, ec);
    fs::create_directories(work);
    for (const Json& file : c["files"]) {
        const fs::path path = content / file[0].get<std::string>();
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << file[1].get<std::string>();
    }

    const std::string mode = c["mode"];
    const fs::path trace = work / "trace.jsonl";
    const fs::path dump = work / "dump.json";
    std::vector<std::string> args{tidyrow};
    // Another mode, such as "plain", adds nothing here, so the driver passes it neither --trace
    // nor --dump.
    if (mode == "check") {
        args.push_back("check");
    } else if (mode == "headless") {
        const std::string dataDir = c["data_dir"].get<std::string>();
        args.insert(args.end(), {"--headless", "--data-dir",
                                 dataDir.empty() ? (work / "data").string() : expand(dataDir),
                                 "--trace", trace.string(), "--dump", dump.string()});
    }
    // In plain mode the case has to name the folder itself, for instance with @CONTENT@ in its
    // args.
    if (!c["files"].empty() && mode != "plain")
        args.insert(args.end(), {"--content-dir", content.string()});
    for (const std::string& arg : Strings(c["args"])) args.push_back(expand(arg));
    std::vector<std::pair<std::string, std::string>> env;
    for (const Json& pair : c["env"])
        env.emplace_back(pair[0].get<std::string>(), expand(pair[1].get<std::string>()));
    for (const auto& [variable, value] : env)
        if (variable == "TMPDIR" || variable == "HOME" || variable == "XDG_DATA_HOME")
            fs::create_directories(value, ec);

    const std::chrono::seconds timeout(c["timeout"].get<int>());
    Checks checks;
    // A kill_when that does not parse is recorded as a failure and leaves this empty; the run then
    // goes on without a watcher.
    std::optional<TraceWatch> killAt;
    if (const std::string killWhen = c.value("kill_when", std::string()); !killWhen.empty())
        if (auto pattern = checks.Pattern(Json(killWhen)))
            killAt.emplace(trace, std::move(*pattern));
    const Run run = Execute(args, work, env, timeout, killAt ? &*killAt : nullptr);

    std::string commandLine;
    for (const std::string& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;
    std::cout << "$ " << commandLine << "\n--- stdout\n"
              << run.out << "--- stderr\n"
              << run.err << "--- exit " << run.exitCode << "\n";

    // `killedAtLine` is set only when the watcher stopped the child, so a run that ends by itself
    // fails here even if its exit code fits.
    if (killAt && !run.killedAtLine)
        checks.Fail("the run ended before a trace line matched " + c["kill_when"].dump());
    if (run.timedOut)
        checks.Fail("did not end within " + std::to_string(timeout.count()) + " s (killed)");
    // The expression has to match the whole code: "0|6" accepts 0 and 6, and "1" does not accept
    // 137.
    const std::string exitPattern = c["exit"];
    if (!std::regex_match(std::to_string(run.exitCode), std::regex(exitPattern)))
        checks.Fail("exit code " + std::to_string(run.exitCode) + ", expected " + exitPattern);

    // stderr follows the whole of stdout here, whatever the order in which they were written.
    const std::string output = run.out + run.err;
    // A bad expression is recorded and counts as not found, so output_lacks adds no second
    // message. multiline lets ^ and $ match at each line.
    auto search = [&](const std::string& regex) {
        try {
            return std::regex_search(
                output, std::regex(regex, std::regex::ECMAScript | std::regex::multiline));
        } catch (const std::regex_error& e) {
            checks.Fail("bad regular expression " + regex + ": " + e.what());
            return false;
        }
    };
    for (const std::string& regex : Strings(c["output_has"]))
        if (!search(regex)) checks.Fail("the output does not match: " + regex);
    for (const std::string& regex : Strings(c["output_lacks"]))
        if (search(regex)) checks.Fail("the output matches what it must not: " + regex);

    for (const std::string& path : Strings(c["paths_present"]))
        if (!fs::exists(expand(path), ec)) checks.Fail("there is no " + expand(path));
    for (const std::string& path : Strings(c["paths_absent"]))
        for (const fs::path& found : Existing(expand(path)))
            checks.Fail("there is a " + found.string() + ", which should not be");

    CheckTrace(c, trace, checks);
    CheckDump(c, dump, checks);

    if (!checks.Ok()) {
        std::cout << "e2e " << name << " failed:\n";
        checks.Print(std::cout);
        return 1;
    }
    std::cout << "e2e " << name << ": ok\n";
    return 0;
}
