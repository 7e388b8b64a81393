#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "sdk/tally/i_tracking_authorization_listener.h"

namespace Menu {

// Starts the game-analytics SDK before its first frame: at once, or on iOS
// once the player has answered the platform's ad-tracking request, whatever
// the answer.
class AnalyticsInitializer : public engine::Behaviour,
                             public Tally::ITrackingAuthorizationListener {
public:
    static void Describe(engine::Fields<AnalyticsInitializer>&) {}

    void TrackingNotDetermined() override;
    void TrackingRestricted() override;
    void TrackingDenied() override;
    void TrackingAuthorized() override;

protected:
    void Start() override;
};

}  // namespace Menu
