// The game-analytics SDK as the game uses it: a start-up call and, on iOS, the
// platform's ad-tracking request whose answer comes later to a listener. It
// records what it was asked in the trace ("analytics" lines) and keeps its
// state with the runtime it was used for. The game sends it no events.
#pragma once

#include <string_view>

namespace engine {
class Runtime;
}

namespace Tally {

class ITrackingAuthorizationListener;

enum class TrackingAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

class TallySDK {
public:
    TallySDK() = delete;

    // Starts the SDK; once per run (a later call is noted in the log and does nothing).
    static void Initialize(engine::Runtime& runtime);
    // Asks the platform for tracking authorization; `listener` hears the
    // answer. A request while one waits replaces its listener.
    static void RequestTrackingAuthorization(engine::Runtime& runtime,
                                             ITrackingAuthorizationListener& listener);

    static bool IsInitialized(const engine::Runtime& runtime);
    static bool IsTrackingRequestPending(const engine::Runtime& runtime);
    // Times the SDK was started in this run: 0 or 1.
    static int InitializeCount(const engine::Runtime& runtime);

    // The platform delivers the player's answer to the waiting request (the
    // device's prompt; tests answer it). Without a request nothing happens. If
    // the listener is gone by then, the SDK starts on its own, as the answer
    // asked.
    static void AnswerTrackingAuthorization(engine::Runtime& runtime,
                                            TrackingAuthorizationStatus status);

    // [internal] A listener is going away.
    static void Forget(ITrackingAuthorizationListener& listener);
};

std::string_view ToString(TrackingAuthorizationStatus status);

}  // namespace Tally
