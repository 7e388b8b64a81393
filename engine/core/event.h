// Multicast events: handlers run synchronously in subscription order. A
// Subscription token removes its handler when it dies (and may outlive its event),
// so a behaviour that holds its tokens as members is never called once it is gone.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class EventBase;

// Owns one handler's place in an event; unsubscribes on destruction, on Reset(),
// and when assigned over. A moved-from token is empty.
class Subscription {
public:
    Subscription() = default;
    Subscription(EventBase* event, uint64_t id);
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // Removes the handler now; safe during a raise, safe to call twice, and safe
    // after the event itself is gone.
    void Reset();
    // True while the handler is subscribed to an event that still exists.
    bool Active() const { return _link && _link->event != nullptr; }

private:
    friend class EventBase;
    // Shared by an event and its tokens; the event clears it when it dies.
    struct Link {
        EventBase* event;
    };
    std::shared_ptr<Link> _link;
    uint64_t _id = 0;
};

class EventBase {
public:
    EventBase() = default;
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;
    virtual ~EventBase() {
        if (_link) _link->event = nullptr;
    }
    virtual void Remove(uint64_t id) = 0;

private:
    friend class Subscription;
    // Made on the first subscription (one allocation per event, not per raise).
    const std::shared_ptr<Subscription::Link>& Link() {
        if (!_link) _link = std::make_shared<Subscription::Link>(Subscription::Link{this});
        return _link;
    }
    std::shared_ptr<Subscription::Link> _link;
};

template <class... Args>
class Event final : public EventBase {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler at the end of the list. Handlers added during a raise
    // are first called by the next raise.
    [[nodiscard]] Subscription Subscribe(Handler handler) {
        const uint64_t id = ++_nextId;
        _handlers.push_back({id, std::move(handler)});
        return Subscription(this, id);
    }

    // Calls every handler in subscription order; nothing when empty. A handler
    // removed during the raise (by itself or another) is not called after that.
    void Raise(Args... args) {
        if (_handlers.empty()) return;
        const size_t count = _handlers.size();
        RaiseScope scope(*this);
        for (size_t i = 0; i < count; ++i) {
            if (_handlers[i].id == 0) continue;
            // A deque keeps this element in place while the handler subscribes others.
            _handlers[i].handler(args...);
        }
    }

    bool Empty() const {
        for (const auto& h : _handlers)
            if (h.id != 0) return false;
        return true;
    }
    size_t Count() const {
        size_t n = 0;
        for (const auto& h : _handlers) n += h.id != 0;
        return n;
    }

    // Drops every handler (tests reset the game's static events with this).
    void Clear() {
        for (auto& h : _handlers) h.id = 0;
        _hasHoles = true;
        if (_raiseDepth == 0) Compact();
    }

    void Remove(uint64_t id) override {
        for (auto& h : _handlers) {
            if (h.id != id) continue;
            h.id = 0;
            _hasHoles = true;
            // The std::function stays alive until no raise runs: the running
            // handler may be the one removing itself.
            if (_raiseDepth == 0) Compact();
            return;
        }
    }

private:
    struct Entry {
        uint64_t id;
        Handler handler;
    };

    // Holds removals back while any raise runs, even if a handler throws.
    struct RaiseScope {
        explicit RaiseScope(Event& e) : event(e) { ++event._raiseDepth; }
        ~RaiseScope() {
            if (--event._raiseDepth == 0 && event._hasHoles) event.Compact();
        }
        Event& event;
    };

    void Compact() {
        std::erase_if(_handlers, [](const Entry& e) { return e.id == 0; });
        _hasHoles = false;
    }

    std::deque<Entry> _handlers;
    uint64_t _nextId = 0;
    int _raiseDepth = 0;
    bool _hasHoles = false;
};

inline Subscription::Subscription(EventBase* event, uint64_t id)
    : _link(event ? event->Link() : nullptr), _id(id) {}

inline Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        Reset();
        _link = std::move(other._link);
        other._link.reset();
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

inline void Subscription::Reset() {
    if (!_link) return;
    const std::shared_ptr<Link> link = std::move(_link);
    _link.reset();
    if (link->event) link->event->Remove(_id);
}

}  // namespace engine
