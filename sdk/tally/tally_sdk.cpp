/*
 * Keeps the SDK's start count and its one waiting tracking request in a state object that the
 * runtime owns, with `gState` pointing at the newest. A request stores a bare listener pointer,
 * and an answer takes it out and calls the operation that matches the status. The listener's base
 * destructor clears that pointer, so an answer cannot reach a destroyed listener. Nothing here is
 * locked, so calls must not overlap across threads.
 */
#include "sdk/tally/tally_sdk.h"

#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "sdk/tally/i_tracking_authorization_listener.h"

namespace Tally {

namespace {

// The SDK's state for one runtime, owned by it.
struct State {
    // Compared by address only, never followed.
    const engine::Runtime* runtime = nullptr;
    int initializeCount = 0;
    bool requestPending = false;
    // Not owned; null before a request, after an answer, and once the listener is gone.
    ITrackingAuthorizationListener* listener = nullptr;
    ~State();
};

State* gState = nullptr;

State::~State() {
    // A newer runtime's state may have taken the slot already; the older one must not clear it as
    // it dies.
    if (gState == this) gState = nullptr;
}

// Null for a runtime that is not the current one, which the queries below report as not started,
// nothing pending and 0.
State* Find(const engine::Runtime& runtime) {
    return gState && gState->runtime == &runtime ? gState : nullptr;
}

State& For(engine::Runtime& runtime) {
    if (State* s = Find(runtime)) return *s;
    auto state = std::make_shared<State>();
    state->runtime = &runtime;
    // Set before the move, which leaves `state` empty.
    gState = state.get();
    runtime.Own(std::move(state));
    return *gState;
}

void Trace(engine::Runtime& runtime, std::string_view event, engine::Trace::Json fields) {
    engine::Trace& trace = runtime.GetTrace();
    if (trace.Active())
        trace.Record("analytics", {{"event", event}, {"fields", std::move(fields)}});
}

}  // namespace

ITrackingAuthorizationListener::~ITrackingAuthorizationListener() {
    // The derived part is already destroyed here, so Forget may compare the address but must not
    // call the listener.
    TallySDK::Forget(*this);
}

std::string_view ToString(TrackingAuthorizationStatus status) {
    switch (status) {
        case TrackingAuthorizationStatus::NotDetermined:
            return "NotDetermined";
        case TrackingAuthorizationStatus::Restricted:
            return "Restricted";
        case TrackingAuthorizationStatus::Denied:
            return "Denied";
        case TrackingAuthorizationStatus::Authorized:
            return "Authorized";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "NotDetermined";
}

void TallySDK::Initialize(engine::Runtime& runtime) {
    State& s = For(runtime);
    if (s.initializeCount > 0) {
        runtime.GetLog().Debug("game analytics: already started; the second start is ignored");
        return;
    }
    s.initializeCount = 1;
    Trace(runtime, "TallyInitialize", engine::Trace::Json::object());
}

void TallySDK::RequestTrackingAuthorization(engine::Runtime& runtime,
                                            ITrackingAuthorizationListener& listener) {
    State& s = For(runtime);
    s.requestPending = true;
    s.listener = &listener;
    Trace(runtime, "TallyTrackingRequest", engine::Trace::Json::object());
}

bool TallySDK::IsInitialized(const engine::Runtime& runtime) {
    const State* s = Find(runtime);
    return s && s->initializeCount > 0;
}

bool TallySDK::IsTrackingRequestPending(const engine::Runtime& runtime) {
    const State* s = Find(runtime);
    return s && s->requestPending;
}

int TallySDK::InitializeCount(const engine::Runtime& runtime) {
    const State* s = Find(runtime);
    return s ? s->initializeCount : 0;
}

void TallySDK::AnswerTrackingAuthorization(engine::Runtime& runtime,
                                           TrackingAuthorizationStatus status) {
    State* s = Find(runtime);
    if (!s || !s->requestPending) return;
    // The request is closed and the listener taken out before any callback. A listener can then
    // start the SDK or make a new request from inside its operation without that being wiped
    // afterwards, and a second answer finds nothing pending.
    s->requestPending = false;
    ITrackingAuthorizationListener* listener = std::exchange(s->listener, nullptr);
    Trace(runtime, "TallyTrackingAnswer", {{"answer", ToString(status)}});
    if (!listener) {
        runtime.GetLog().Info(
            "game analytics: the tracking answer came after its listener was gone; starting "
            "anyway");
        // If the SDK has already started, this only adds a debug line.
        Initialize(runtime);
        return;
    }
    switch (status) {
        case TrackingAuthorizationStatus::NotDetermined:
            listener->TrackingNotDetermined();
            break;
        case TrackingAuthorizationStatus::Restricted:
            listener->TrackingRestricted();
            break;
        case TrackingAuthorizationStatus::Denied:
            listener->TrackingDenied();
            break;
        case TrackingAuthorizationStatus::Authorized:
            listener->TrackingAuthorized();
            break;
    }
}

void TallySDK::Forget(ITrackingAuthorizationListener& listener) {
    // A listener that was replaced or already answered does not match, so the current one stays.
    // `requestPending` is left set: the answer is still awaited and takes the path without a
    // listener.
    if (gState && gState->listener == &listener) gState->listener = nullptr;
}

}  // namespace Tally
