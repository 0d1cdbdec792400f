#pragma once
// /metrics over HTTP, served by Qt HTTP Server: GET gives the text exposition that `render`
// makes at that moment; any other path is 404. Listens on one address (127.0.0.1 unless the
// configuration says otherwise).

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "serve/MetricsServer.h"

class QHttpServer;

namespace vx {

class MetricsHttpServer : public MetricsServer {
public:
    explicit MetricsHttpServer(std::function<std::string()> render);
    ~MetricsHttpServer() override;
    MetricsHttpServer(const MetricsHttpServer&) = delete;
    MetricsHttpServer& operator=(const MetricsHttpServer&) = delete;

    // `host` is an address (127.0.0.1, ::1, 0.0.0.0) or a name ("localhost"); port 0 lets the
    // system choose. False with `error` when it cannot listen.
    bool listen(const std::string& host, int port, std::string& error) override;
    // The port it listens on (the chosen one for port 0).
    int port() const override { return m_port; }

private:
    std::function<std::string()> m_render;
    std::unique_ptr<QHttpServer> m_server;
    int m_port = 0;
};

}  // namespace vx
