#pragma once
// A named event with subscribers, called in subscription order.
//
// Handlers may subscribe or unsubscribe (or destroy the object that owns the event) while it is
// being raised: raise() works on a snapshot of the subscriber list and skips any subscriber that
// was removed meanwhile, so the owner of a subscription may release it inside its own handler.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vx {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : m_cancel(std::move(other.m_cancel)) { other.m_cancel = nullptr; }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_cancel = std::move(other.m_cancel);
            other.m_cancel = nullptr;
        }
        return *this;
    }
    ~Subscription() { reset(); }

    void reset()
    {
        if (m_cancel) {
            auto cancel = std::move(m_cancel);
            m_cancel = nullptr;
            cancel();
        }
    }
    bool active() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : m_slots(std::make_shared<SlotList>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event()
    {
        for (auto& slot : *m_slots)
            slot->alive = false;
    }

    // The returned subscription ends the subscription when it is reset or destroyed.
    [[nodiscard]] Subscription subscribe(Handler handler)
    {
        auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
        m_slots->push_back(slot);
        std::weak_ptr<SlotList> list = m_slots;
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([list, weakSlot] {
            auto l = list.lock();
            auto s = weakSlot.lock();
            if (!s)
                return;
            s->alive = false;
            if (l) {
                for (auto it = l->begin(); it != l->end(); ++it) {
                    if (*it == s) {
                        l->erase(it);
                        break;
                    }
                }
            }
        });
    }

    void raise(Args... args)
    {
        const SlotList snapshot = *m_slots;  // shared_ptrs keep each handler alive while it runs
        for (const auto& slot : snapshot) {
            if (slot->alive)
                slot->handler(args...);
        }
    }

private:
    struct Slot {
        Handler handler;
        bool alive;
    };
    using SlotList = std::vector<std::shared_ptr<Slot>>;
    std::shared_ptr<SlotList> m_slots;
};

}  // namespace vx
