// The reports the game sends to the publisher's analytics: a level's start,
// its completion and the named moments of its stages. Each goes to the
// tracker of the saved level number "LVL" (1 when none is saved), read when it
// is sent, and carries the balance of the moment.
#pragma once

#include <string_view>

namespace engine {
class Runtime;
}

namespace Menu {

// The level-start report: a progression start with {"money"}.
void SendLevelStartReport(engine::Runtime& runtime);
// The level-complete report: a progression complete with {"money"}.
void SendLevelCompleteReport(engine::Runtime& runtime);
// Writes `message` as a line of the log, then sends `eventName` as a custom event.
void SendCustomLevelEvent(engine::Runtime& runtime, std::string_view message,
                          std::string_view eventName);

}  // namespace Menu
