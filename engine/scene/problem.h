// One problem found in a data file: which file, where in it (a JSON pointer,
// or "line N" for text formats), and why. Bad data is reported with these.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct Problem {
    std::string file;     // path inside content/ (or as given on the command line)
    std::string pointer;  // JSON pointer, "" for the whole file
    std::string reason;

    // "file: /pointer: reason"
    std::string ToString() const {
        return file + ": " + (pointer.empty() ? std::string("(file)") : pointer) + ": " + reason;
    }
};

using Problems = std::vector<Problem>;

}  // namespace engine
