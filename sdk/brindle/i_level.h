// The tracker of one level: what the game reports about it.
#pragma once

#include <string_view>

#include "sdk/brindle/progression_end_event.h"
#include "sdk/brindle/progression_event.h"

namespace Brindle::QuillSDK::Analytics {

class ILevel {
public:
    virtual ~ILevel() = default;

    // The level started. Recorded durably before it returns.
    virtual void ProgressionStart(const ProgressionEvent& event) = 0;
    // The level was completed. Recorded durably before it returns.
    virtual void ProgressionComplete(const ProgressionEndEvent& event) = 0;
    // A named moment of the level. Recorded durably before it returns.
    virtual void CustomEvent(std::string_view eventName) = 0;
};

}  // namespace Brindle::QuillSDK::Analytics
