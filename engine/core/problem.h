// One problem found in a data file: which file, where in it (a JSON pointer,
// or "line N" for text formats), and why. Bad data is reported with these.
#pragma once

#include <string>
#include <vector>

namespace engine {

// A place in a scene or template file, as a designer looks for it: the file,
// the JSON pointer and the object entry there ("" when outside any object).
struct ProblemPlace {
    std::string file;
    std::string pointer;
    std::string object{};  // the object's id, else its name path ('Fence Row/Fence 4')

    // "file: /pointer (object 'x')"
    std::string ToString() const {
        std::string out = file + ": " + (pointer.empty() ? std::string("(file)") : pointer);
        if (!object.empty()) out += " (object '" + object + "')";
        return out;
    }
};

struct Problem {
    std::string file;     // path inside content/ (or as given on the command line)
    std::string pointer;  // JSON pointer, "" for the whole file
    std::string reason;
    std::string object{};  // the object entry the pointer is inside, when known
    // For a problem inside a template: the entries that use it, innermost first
    // (a template used by a template used by a scene names both).
    std::vector<ProblemPlace> usedBy{};
    // Something to look at that still works (a level shown with a default
    // look): `tidyrow check` prints it and still passes. Loads never make one.
    bool warning = false;

    // "file: /pointer (object 'x'), used by file: /pointer (object 'y'): reason"
    // (a warning's reason starts with "warning: ").
    std::string ToString() const {
        std::string out = ProblemPlace{file, pointer, object}.ToString();
        for (const ProblemPlace& user : usedBy) out += ", used by " + user.ToString();
        return out + ": " + (warning ? "warning: " : "") + reason;
    }
};

// How many of `problems` are errors (not warnings).
inline size_t ErrorCount(const std::vector<Problem>& problems) {
    size_t errors = 0;
    for (const Problem& p : problems) errors += p.warning ? 0 : 1;
    return errors;
}

using Problems = std::vector<Problem>;

}  // namespace engine
