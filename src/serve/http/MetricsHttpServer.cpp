#include "serve/http/MetricsHttpServer.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>

#include "serve/MetricsText.h"

namespace vx {

MetricsHttpServer::MetricsHttpServer(std::function<std::string()> render)
    : m_render(std::move(render)), m_server(std::make_unique<QHttpServer>())
{
    m_server->route("/metrics", [this](const QHttpServerRequest& request) {
        if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Head)
            return QHttpServerResponse(QHttpServerResponder::StatusCode::MethodNotAllowed);
        const std::string text = m_render();
        return QHttpServerResponse(QByteArray(kMetricsContentType), QByteArray(text.data(), static_cast<int>(text.size())));
    });
}

MetricsHttpServer::~MetricsHttpServer() = default;

bool MetricsHttpServer::listen(const std::string& host, int port, std::string& error)
{
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(host))) {
        // A name: its first address (localhost is 127.0.0.1 here, never every interface).
        const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
        if (info.addresses().isEmpty()) {
            error = "cannot listen on " + host + ": no such host";
            return false;
        }
        address = info.addresses().first();
    }
    const quint16 bound = m_server->listen(address, static_cast<quint16>(port));
    if (bound == 0) {
        const auto servers = m_server->servers();
        const QString why = servers.isEmpty() ? QString() : servers.last()->errorString();
        error = "cannot listen on " + host + ":" + std::to_string(port) +
                (why.isEmpty() ? std::string(" (the address is in use, or not this machine's)") : ": " + why.toStdString());
        return false;
    }
    m_port = bound;
    return true;
}

}  // namespace vx
