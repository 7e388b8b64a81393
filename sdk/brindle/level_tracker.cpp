#include "sdk/brindle/level_tracker.h"

#include "sdk/brindle/analytics_manager.h"

namespace Brindle::QuillSDK::Analytics {

namespace {

engine::Trace::Json ValuesOf(const Data& data) {
    engine::Trace::Json values = engine::Trace::Json::object();
    for (const auto& [key, value] : data.Values()) values[key] = value;
    return values;
}

}  // namespace

void LevelTracker::ProgressionStart(const ProgressionEvent& event) {
    _manager.Record(_level, "ProgressionStart",
                    {{"level", _level}, {"values", ValuesOf(event.Values())}});
}

void LevelTracker::ProgressionComplete(const ProgressionEndEvent& event) {
    _manager.Record(_level, "ProgressionComplete",
                    {{"level", _level}, {"values", ValuesOf(event.Values())}});
}

void LevelTracker::CustomEvent(std::string_view eventName) {
    _manager.Record(_level, "CustomEvent", {{"level", _level}, {"name", eventName}});
}

}  // namespace Brindle::QuillSDK::Analytics
