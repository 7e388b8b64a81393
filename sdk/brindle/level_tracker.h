// The tracker behind ILevel: turns each call into one record of its manager.
#pragma once

#include "sdk/brindle/i_level.h"

namespace Brindle::QuillSDK::Analytics {

class AnalyticsManager;

class LevelTracker : public ILevel {
public:
    LevelTracker(AnalyticsManager& manager, int level) : _manager(manager), _level(level) {}

    void ProgressionStart(const ProgressionEvent& event) override;
    void ProgressionComplete(const ProgressionEndEvent& event) override;
    void CustomEvent(std::string_view eventName) override;

private:
    AnalyticsManager& _manager;
    int _level;
};

}  // namespace Brindle::QuillSDK::Analytics
