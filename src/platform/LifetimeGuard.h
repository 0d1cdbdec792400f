#pragma once
// Lets an object that calls out (a callback, an event) learn afterwards whether the callee destroyed
// it: take a token before the call, and after it stop unless the token still says alive.
//
//     const LifetimeGuard::Token alive = m_guard.token();
//     done(result);
//     if (!alive)
//         return;

#include <memory>

namespace vx {

class LifetimeGuard {
public:
    class Token {
    public:
        bool alive() const { return *m_alive; }
        explicit operator bool() const { return alive(); }

    private:
        friend class LifetimeGuard;
        explicit Token(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
        std::shared_ptr<const bool> m_alive;
    };

    LifetimeGuard() = default;
    // A copy or a move guards a new object: it never shares the other's state.
    LifetimeGuard(const LifetimeGuard&) : LifetimeGuard() {}
    LifetimeGuard& operator=(const LifetimeGuard&) { return *this; }
    ~LifetimeGuard() { *m_alive = false; }

    Token token() const { return Token(m_alive); }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vx
