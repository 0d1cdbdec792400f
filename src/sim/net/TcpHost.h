#pragma once
// The simulated module behind a simulated network gateway, served by a thread of its own:
//
//   RawTcp     a serial device server's raw TCP port: bytes from any connection go onto the
//              gateway's serial line to the module, and what the module answers goes to every
//              connection, as such servers do.
//   ModbusTcp  a Modbus TCP to RTU gateway: each ADU (checked: protocol 0, length 2 to 254) goes
//              onto the line as an RTU frame (unit = station, CRC added), one at a time in the
//              order they came; a reply that ends in silence with a good CRC goes back as an ADU
//              with the request's transaction, to the connection that asked. A reply spoilt on the
//              line (bad CRC, noise, pieces far apart) is not passed on, and a module that stays
//              silent holds the line for the gateway's response time-out. A connection that sends
//              something that is no Modbus TCP header is closed.
//
// The serial side runs at the gateway's line rate: bytes take their time on it, the module hears
// a request only when the rate it listens at is the line's (after a baud-code write it stops
// hearing, as a real module behind a gateway would), and its reply takes its time back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/SimModule.h"

namespace vx::sim {

enum class GatewayMode { RawTcp, ModbusTcp };

struct TcpHostOptions {
    GatewayMode mode = GatewayMode::RawTcp;
    std::string bindAddress = "127.0.0.1";  // a numeric IPv4 or IPv6 address
    std::uint16_t port = 0;                 // 0: a free port the system picks
    std::int32_t lineRate = 0;              // the gateway's serial side; 0: the rate the module listens at
};

class TcpHost {
public:
    // A gateway waits this long for a reply before it takes the next request.
    static constexpr int kResponseTimeoutMs = 1000;
    static constexpr std::size_t kMaxConnections = 8;

    // Listens and starts serving; none (with the reason in `error`) on failure.
    static std::unique_ptr<TcpHost> start(ModuleConfig config, TcpHostOptions options, std::string* error = nullptr);
    ~TcpHost();  // stops serving, closes every connection and the listener

    std::uint16_t port() const;
    // What a [Ports] entry takes: "tcp://127.0.0.1:40123", "modbus-tcp://[::1]:5020".
    std::string address() const;
    std::int32_t lineRate() const;

    // Runs `fn` on the module while the serving thread is held off.
    void withModule(const std::function<void(SimModule&)>& fn);

    // Closes every connection now, as a gateway that restarts; it goes on listening.
    void dropConnections();
    std::size_t connectionCount() const;

    // Requests answered so far (for tests and the command's log).
    std::uint64_t requestsAnswered() const;

    // One line of text for each connection, request and reply, as the pseudo-terminal host logs
    // them. Called on the serving thread, outside the module's lock.
    void setTrafficLog(std::function<void(const std::string&)> log);
    // Runs on the serving thread under the module's lock after a request was handled and before
    // its reply is planned. It must not call withModule.
    void setBeforeReply(std::function<void(SimModule&)> prepare);

private:
    TcpHost();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vx::sim
