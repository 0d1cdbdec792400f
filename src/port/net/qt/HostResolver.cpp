/*
 * Turns a host name into addresses with the system resolver (QHostInfo) without blocking the
 * caller past a given wait. SystemResolver binds the blocking LookUp into ResolveWithin.
 * ResolveWithin runs the lookup on a detached thread and waits on a shared flag. A lookup that
 * outlives the wait keeps the shared state alive through its own reference and finishes
 * unobserved.
 */
#include "port/net/qt/HostResolver.h"

#include <QHostInfo>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vx {

namespace {

Resolution LookUp(const std::string& host)
{
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
    Resolution result;
    // An answer with no error but no addresses is treated as not found, so a Resolution with an
    // empty address list always carries a fault.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        result.fault = info.error() == QHostInfo::HostNotFound || info.addresses().isEmpty() ? PortFailure::HostNotFound
                                                                                             : PortFailure::NetworkError;
        result.detail = info.errorString().toStdString();
        return result;
    }
    for (const QHostAddress& address : info.addresses())
        result.addresses.push_back(address.toString().toStdString());
    return result;
}

}  // namespace

// The thread and this caller share one heap block; each holds a shared_ptr to it, so whichever
// finishes last frees it, even when the caller has already returned TimedOut.
Resolution ResolveWithin(std::function<Resolution(const std::string& host)> blockingLookup, const std::string& host,
                         int waitMs)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Resolution result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, lookup = std::move(blockingLookup), host] {
        Resolution result = lookup(host);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(result);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(shared->mutex);
    // A negative wait is clamped to zero, so the call answers at once unless the lookup has
    // already finished; the predicate also guards against spurious wakeups.
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(std::max(waitMs, 0)), [&] { return shared->finished; })) {
        Resolution late;
        late.fault = PortFailure::TimedOut;
        late.detail = "no answer from the name service within " + std::to_string(waitMs) + " ms";
        return late;
    }
    // The result is copied out while the mutex is still held, so the thread cannot be writing it
    // at the same moment.
    return shared->result;
}

HostResolver SystemResolver()
{
    return [](const std::string& host, int waitMs) { return ResolveWithin(LookUp, host, waitMs); };
}

}  // namespace vx
