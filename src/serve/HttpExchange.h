#pragma once
// HTTP/1.x as far as /metrics needs it, without sockets: the head of a request read from what has
// come on a connection (bounded in size), and the bytes of the answer. The server (serve/http)
// owns the connections, their limits and their timers; everything it says comes from here.
//
// - A request is its head: the request line and the header lines up to the first empty line, at
//   most `mostBytes` in all. A body is never read: a request that announces one (Content-Length
//   above 0, Transfer-Encoding) is answered, then the connection is closed.
// - GET and HEAD of /metrics (a query is ignored) give the exposition; HEAD the same head without
//   the body. Another path is 404, another method 405 with Allow.
// - HTTP/1.1 keeps the connection unless the request says `Connection: close`; HTTP/1.0 is
//   answered, then closed. Another version is 505, a head that is no HTTP 400, a head too large
//   431: each then closed.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

struct HttpRequestHead {
    std::string method;  // as sent (methods are case-sensitive)
    std::string path;    // the target without its query
    int minorVersion = 1;
    // The connection ends after the answer: HTTP/1.0, `Connection: close`, or a body not read.
    bool close = false;
};

enum class HeadStatus {
    Incomplete,           // no empty line yet, within the limit: wait for more
    Complete,             // `head` and `used` are set
    TooLarge,             // more than the limit without an end
    Malformed,            // not an HTTP request
    VersionNotSupported,  // HTTP, but not 1.0 or 1.1
};

// Reads the head at the start of `bytes`. Lines end with CR LF (or LF alone); empty lines before
// the request line are skipped. On Complete, `used` is the head's length with its empty line.
HeadStatus ReadRequestHead(std::string_view bytes, std::size_t mostBytes, HttpRequestHead& head, std::size_t& used);

struct HttpResponse {
    std::string bytes;
    bool close = false;  // close the connection once it is sent
};

// The answer to a whole head; `render` is called only for GET of /metrics (HEAD too, for its length).
HttpResponse AnswerRequest(const HttpRequestHead& head, const std::function<std::string()>& render);
// The answer to a head that cannot be served (TooLarge, Malformed, VersionNotSupported), or to one
// that took too long (`timedOut`: 408); the connection is closed after it.
HttpResponse AnswerFault(HeadStatus status, bool timedOut = false);

}  // namespace vx
