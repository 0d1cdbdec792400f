#pragma once
// A simulated module on a new pseudo-terminal, served by a thread of its own. Programs open the
// terminal's slave path as a serial device. The module hears the console only when the speed the
// console set on the terminal (seen from the master side) is the rate it listens at.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/SimModule.h"

namespace vx::sim {

class PtyHost {
public:
    // Opens a pseudo-terminal and starts serving; none (with the reason in `error`) on failure.
    static std::unique_ptr<PtyHost> start(ModuleConfig config, std::string* error = nullptr);
    ~PtyHost();  // stops serving and closes the terminal

    // The device path programs open, such as /dev/pts/4.
    const std::string& slavePath() const;

    // Runs `fn` on the module while the serving thread is held off.
    void withModule(const std::function<void(SimModule&)>& fn);
    // Puts one more module on the terminal's bus, listening at the first module's rate. Each module
    // answers its own station; station 0 reaches the first alone. Call before any program talks.
    void addModule(ModuleConfig config);

    // Closes the master side now, as if the device were pulled; the path stops working.
    void hangUp();

    // Requests answered so far (for tests and the command's log).
    std::uint64_t requestsAnswered() const;

    // One line of text for each request heard or ignored and each reply piece sent, such as
    // "request  00 03 00 28 00 08 C5 D5 (9600 8N1)". Called on the serving thread, outside the
    // module's lock.
    void setTrafficLog(std::function<void(const std::string&)> log);
    // The line hands back every byte the console sends, as an RS-485 adapter that hears itself.
    void setEcho(bool echo);
    // The module answers as a software slave on a virtual pair does: whatever rate the terminal is
    // set to, a request is whole as soon as its bytes are (by its length, else after a short gap),
    // and the reply goes out after the answer delay alone, at once, with no time on a wire.
    void setPrompt(bool prompt);
    // Runs on the serving thread under the module's lock after a request was handled and before
    // its reply is planned, e.g. to draw fresh noise bytes. It must not call withModule.
    void setBeforeReply(std::function<void(SimModule&)> prepare);

private:
    PtyHost();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vx::sim
