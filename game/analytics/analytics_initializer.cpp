/*
 * Both ways into this component end in the same Tally start call. Start makes it directly off iOS;
 * on iOS it hands the component over as listener, and whichever Tracking callback brings the
 * answer makes the call instead.
 */
#include "game/analytics/analytics_initializer.h"

#include "engine/platform/platform.h"
#include "engine/runtime/runtime.h"
#include "sdk/tally/tally_sdk.h"

namespace Menu {

TIDYROW_COMPONENT(AnalyticsInitializer);

using Tally::TallySDK;

void AnalyticsInitializer::Start() {
    if (GetRuntime().GetPlatform().IsIOS()) {
        // The SDK starts later, from the answer.
        TallySDK::RequestTrackingAuthorization(GetRuntime(), *this);
        // Without this return the SDK would be started before the player's answer.
        return;
    }
    TallySDK::Initialize(GetRuntime());
}

void AnalyticsInitializer::TrackingNotDetermined() {
    TallySDK::Initialize(GetRuntime());
}

void AnalyticsInitializer::TrackingRestricted() {
    TallySDK::Initialize(GetRuntime());
}

void AnalyticsInitializer::TrackingDenied() {
    TallySDK::Initialize(GetRuntime());
}

void AnalyticsInitializer::TrackingAuthorized() {
    TallySDK::Initialize(GetRuntime());
}

}  // namespace Menu
