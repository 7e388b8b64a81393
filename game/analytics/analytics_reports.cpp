/*
 * Turns game moments into calls on the publisher SDK's per-level trackers. The level-start and
 * level-complete reports read the wallet balance into a Data value first, then pick the tracker
 * from the level number in the prefs and hand it the event; a custom event carries only its name.
 * Nothing is cached here between reports.
 */
#include "game/analytics/analytics_reports.h"

#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "sdk/brindle/brindle_sdk.h"
#include "sdk/brindle/data.h"
#include "sdk/brindle/progression_end_event.h"
#include "sdk/brindle/progression_event.h"

namespace Menu {

namespace {

using Brindle::QuillSDK::BrindleSDK;
using Brindle::QuillSDK::Analytics::Data;
using Brindle::QuillSDK::Analytics::ILevel;
using Brindle::QuillSDK::Analytics::ProgressionEndEvent;
using Brindle::QuillSDK::Analytics::ProgressionEvent;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Wallet::GameWallet;

// The SDK is started before the first scene; a runtime that skipped the
// start-up hooks starts it here rather than lose the report.
// Ready before the first level scene reports its start.
void StartPublisherSdk(engine::Runtime& runtime) {
    BrindleSDK::Start(runtime);
}
TIDYROW_STARTUP_HOOK(StartPublisherSdk);

ILevel& TrackerOfSavedLevel(engine::Runtime& runtime) {
    if (!BrindleSDK::IsStartedFor(runtime)) {
        runtime.GetLog().Warn(
            "analytics: the publisher SDK was not started before the first report; starting it "
            "now");
        BrindleSDK::Start(runtime);
    }
    // The number is read anew for each report, so a completion must be sent before the next level
    // is saved: with 3 saved at the start and 4 saved too early, the start goes to tracker 3 and
    // the completion to tracker 4.
    return BrindleSDK::Analytics().GetLevel(
        runtime.GetPrefs().GetInt(PrefsConstants::CurrentLevel, 1));
}

}  // namespace

void SendLevelStartReport(engine::Runtime& runtime) {
    Data values;
    values.AddValue("money", GameWallet::Money());
    ILevel& tracker = TrackerOfSavedLevel(runtime);
    tracker.ProgressionStart(ProgressionEvent(values));
}

void SendLevelCompleteReport(engine::Runtime& runtime) {
    Data values;
    values.AddValue("money", GameWallet::Money());
    ILevel& tracker = TrackerOfSavedLevel(runtime);
    tracker.ProgressionComplete(ProgressionEndEvent(values));
}

void SendCustomLevelEvent(engine::Runtime& runtime, std::string_view message,
                          std::string_view eventName) {
    // Passed as an argument, not as the format, so braces inside the message are not read as
    // placeholders.
    runtime.GetLog().Info("{}", message);
    TrackerOfSavedLevel(runtime).CustomEvent(eventName);
}

}  // namespace Menu
