/*
 * Parses the head of an HTTP/1.x request from buffered bytes and builds the complete answer bytes,
 * without sockets. ReadRequestHead finds the first empty line within the size limit, splits the
 * head into lines, checks the request line and header names, and works out whether the connection
 * must close. The caller then passes a Complete head to AnswerRequest, or a failing status to
 * AnswerFault. Both build their answer through Response, which always sets Content-Type and
 * Content-Length, and adds Connection: close when closing.
 */
#include "serve/HttpExchange.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "codec/Text.h"
#include "serve/MetricsText.h"

namespace vx {

namespace {

// Without HTTP's optional white space (spaces and tabs) at either end.
std::string_view TrimOws(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// RFC 9110's token characters, for methods and field names.
bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    // A name is a token only if it is non-empty and every byte is alphanumeric or one of the
    // listed punctuation characters.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// The comma-separated tokens of a header's value, in lower case.
std::vector<std::string> Tokens(std::string_view value)
{
    std::vector<std::string> tokens;
    // "Keep-Alive, , Close" gives {"keep-alive", "close"}: elements are trimmed and lowered, and
    // empty ones are skipped.
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view token = TrimOws(value.substr(0, comma));
        if (!token.empty())
            tokens.push_back(Lower(token));
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return tokens;
}

HttpResponse Response(int status, const char* reason, const std::string& extraHeaders, const std::string& body,
                      bool withBody, bool close, const char* contentType = "text/plain; charset=utf-8")
{
    HttpResponse response;
    response.close = close;
    // Content-Length is the body's size even when withBody is false, so HEAD reports the same
    // length as GET. Each line in extraHeaders must end with CR LF.
    response.bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + contentType +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
                     (close ? "Connection: close\r\n" : "") + "\r\n";
    if (withBody)
        response.bytes += body;
    return response;
}

}  // namespace

HeadStatus ReadRequestHead(std::string_view bytes, std::size_t mostBytes, HttpRequestHead& head, std::size_t& used)
{
    // Skip the empty lines a client may send between requests.
    std::size_t start = 0;
    while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n'))
        ++start;
    std::size_t end = std::string_view::npos;
    // end points just past the blank line. For "GET / HTTP/1.1\r\n\r\n" the first LF is at 15,
    // bytes 16 and 17 are CR LF, so end is 18.
    for (std::size_t at = bytes.find('\n', start); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        // An empty line: "\n\n" or "\n\r\n".
        if (at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            end = at + 2;
            break;
        }
        if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n') {
            end = at + 3;
            break;
        }
        // Scanning stops at the first LF beyond the limit, because any blank line after it would
        // make the head too large.
        if (at + 1 > mostBytes)
            break;
    }
    // With no blank line yet, the result is Incomplete until more than mostBytes have arrived.
    if (end == std::string_view::npos)
        return bytes.size() > mostBytes ? HeadStatus::TooLarge : HeadStatus::Incomplete;
    if (end > mostBytes)
        return HeadStatus::TooLarge;

    std::vector<std::string_view> lines;
    // Because end counts from the start of the buffer, the skipped leading blank lines are
    // included in used.
    std::string_view text = bytes.substr(start, end - start);
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    if (lines.empty())
        return HeadStatus::Malformed;

    // The request line: METHOD SP TARGET SP HTTP/1.x
    const std::string_view requestLine = lines[0];
    // For "GET /metrics HTTP/1.1" the method is "GET", the target is "/metrics" and the version is
    // "HTTP/1.1". A single space leaves no room for a target and is malformed.
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return HeadStatus::Malformed;
    const std::string_view method = requestLine.substr(0, firstSpace);
    const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(lastSpace + 1);
    if (!IsToken(method) || target.empty() || target.find(' ') != std::string_view::npos)
        return HeadStatus::Malformed;
    // The version must be exactly HTTP/d.d. A well-formed one such as HTTP/2.0 then gets
    // VersionNotSupported (505), not Malformed.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !std::isdigit(static_cast<unsigned char>(version[5])) ||
        version[6] != '.' || !std::isdigit(static_cast<unsigned char>(version[7])))
        return HeadStatus::Malformed;
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1'))
        return HeadStatus::VersionNotSupported;

    HttpRequestHead read;
    read.method = std::string(method);
    read.minorVersion = version[7] - '0';
    std::string_view path = target;
    if (path.substr(0, 7) == "http://" || path.substr(0, 8) == "https://") {
        // The absolute form: the path after the authority.
        const std::size_t slash = path.find('/', path.find("//") + 2);
        path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
    // "*" passes here and is answered with 404 later.
    if (path.empty() || (path.front() != '/' && path != "*"))
        return HeadStatus::Malformed;
    read.path = std::string(path.substr(0, path.find('?')));
    // HTTP/1.0 starts closed. Headers below can only set close, never clear it, so keep-alive on
    // 1.0 is not kept.
    read.close = read.minorVersion == 0;

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // A folded line (obsolete) and a line without a name are no HTTP/1.1.
        if (line.front() == ' ' || line.front() == '\t')
            return HeadStatus::Malformed;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return HeadStatus::Malformed;
        const std::string name = Lower(line.substr(0, colon));
        const std::string_view value = TrimOws(line.substr(colon + 1));
        if (name == "connection") {
            for (const std::string& token : Tokens(value)) {
                if (token == "close")
                    read.close = true;
            }
        } else if (name == "transfer-encoding") {
            read.close = true;  // a body comes that is not read
        } else if (name == "content-length") {
            // Every Content-Length header is checked. "0" or "000" keeps the connection; any
            // non-zero digit closes it, because the body is never read.
            if (value.empty() || !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
                return HeadStatus::Malformed;
            if (value.find_first_not_of('0') != std::string_view::npos)
                read.close = true;
        }
    }
    // head and used are written only on Complete.
    head = std::move(read);
    used = end;
    return HeadStatus::Complete;
}

HttpResponse AnswerRequest(const HttpRequestHead& head, const std::function<std::string()>& render)
{
    const bool get = head.method == "GET";
    const bool headOnly = head.method == "HEAD";
    // The path is checked before the method, so POST /other gets 404, not 405. A 404 to HEAD
    // carries no body.
    if (head.path != "/metrics")
        return Response(404, "Not Found", "", "Not found: the metrics are at /metrics\n", !headOnly, head.close);
    if (!get && !headOnly)
        return Response(405, "Method Not Allowed", "Allow: GET, HEAD\r\n", "Only GET and HEAD are served here\n", true,
                        head.close);
    // render runs for both GET and HEAD so that HEAD gets the real length. An empty render gives
    // an empty body with Content-Length 0.
    return Response(200, "OK", "", render ? render() : std::string(), get, head.close, kMetricsContentType);
}

HttpResponse AnswerFault(HeadStatus status, bool timedOut)
{
    // timedOut takes priority over whatever status is passed.
    if (timedOut)
        return Response(408, "Request Timeout", "", "The request's head did not come in time\n", true, true);
    switch (status) {
    case HeadStatus::TooLarge:
        return Response(431, "Request Header Fields Too Large", "", "The request's head is too large\n", true, true);
    case HeadStatus::VersionNotSupported:
        return Response(505, "HTTP Version Not Supported", "", "HTTP/1.0 and HTTP/1.1 are served here\n", true, true);
    // Malformed, and the statuses that are no fault at all, are answered with 400.
    case HeadStatus::Malformed:
    case HeadStatus::Incomplete:
    case HeadStatus::Complete:
        break;
    }
    return Response(400, "Bad Request", "", "Not an HTTP request\n", true, true);
}

}  // namespace vx
