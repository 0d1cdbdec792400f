#pragma once
// Waiting for an asynchronous operation, for code that may wait (the command line): the event
// loop runs until the operation's callback has come, or until `stopped` holds (Ctrl-C). A window
// never waits like this; it takes the callback.

#include <functional>
#include <memory>
#include <optional>

#include "platform/EventLoop.h"

namespace vx {

// `start` begins the operation and hands it the callback. None when `stopped` ended the wait; the
// operation is then still under way, and the caller cancels it on its engine.
template <typename R, typename Start>
std::optional<R> Await(EventLoop& loop, Start start, const std::function<bool()>& stopped = nullptr)
{
    auto result = std::make_shared<std::optional<R>>();
    start([result](const R& r) { *result = r; });
    loop.runUntil([&] { return result->has_value() || (stopped && stopped()); });
    return *result;
}

}  // namespace vx
