// Told the player's answer to the platform's ad-tracking request, one
// operation per answer. A listener that goes away before the answer comes is
// forgotten by the SDK on its own.
#pragma once

namespace Tally {

class ITrackingAuthorizationListener {
public:
    virtual void TrackingNotDetermined() = 0;
    virtual void TrackingRestricted() = 0;
    virtual void TrackingDenied() = 0;
    virtual void TrackingAuthorized() = 0;

protected:
    ITrackingAuthorizationListener() = default;
    ITrackingAuthorizationListener(const ITrackingAuthorizationListener&) = default;
    ITrackingAuthorizationListener& operator=(const ITrackingAuthorizationListener&) = default;
    virtual ~ITrackingAuthorizationListener();
};

}  // namespace Tally
