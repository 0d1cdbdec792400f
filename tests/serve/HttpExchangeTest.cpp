// HTTP/1.x as /metrics speaks it: a request's head read within a bound, and the answers, HEAD
// without a body and HTTP/1.0 and `Connection: close` closed after their answer.

#include <gtest/gtest.h>

#include <string>

#include "serve/HttpExchange.h"

namespace vx {
namespace {

// Bound in bytes on a request head, counted up to and including its blank line.
constexpr std::size_t kLimit = 8192;

// `used` receives the length of the head, so the caller can keep what follows as the next request.
HeadStatus Read(const std::string& bytes, HttpRequestHead& head, std::size_t& used)
{
    return ReadRequestHead(bytes, kLimit, head, used);
}

TEST(HttpExchangeTest, AWholeHeadIsReadAndItsLengthGiven)
{
    // A query string and the start of a pipelined second request follow the head.
    const std::string request = "GET /metrics?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\nGET /next";
    HttpRequestHead head;
    std::size_t used = 0;
    ASSERT_EQ(Read(request, head, used), HeadStatus::Complete);
    EXPECT_EQ(head.method, "GET");
    // The query is cut from the path.
    EXPECT_EQ(head.path, "/metrics");
    EXPECT_EQ(head.minorVersion, 1);
    // HTTP/1.1 without `Connection: close` keeps the connection open.
    EXPECT_FALSE(head.close);
    // `used` stops right after the blank line, so the pipelined bytes are left intact.
    EXPECT_EQ(request.substr(used), "GET /next");

    // Bare line feeds, empty lines before it, and the absolute form.
    ASSERT_EQ(Read("\r\n\nHEAD http://host:9936/metrics HTTP/1.0\nHost: x\n\n", head, used), HeadStatus::Complete);
    EXPECT_EQ(head.method, "HEAD");
    // The absolute form is reduced to its path.
    EXPECT_EQ(head.path, "/metrics");
    EXPECT_EQ(head.minorVersion, 0);
    EXPECT_TRUE(head.close);
}

TEST(HttpExchangeTest, TheHeadIsBoundedAndWhatIsNoHttpIsSaid)
{
    HttpRequestHead head;
    std::size_t used = 0;
    // A head without its closing blank line is waiting for more bytes, not malformed.
    EXPECT_EQ(Read("GET /metrics HTTP/1.1\r\nHost: x\r\n", head, used), HeadStatus::Incomplete);
    EXPECT_EQ(Read("", head, used), HeadStatus::Incomplete);
    // One header line that never ends: too large as soon as it passes the limit, not before.
    std::string endless = "GET /metrics HTTP/1.1\r\nX-Long: " + std::string(kLimit, 'a');
    // The endless head is 23 + 8 + 8192 = 8223 bytes; its first 8192 bytes are still Incomplete,
    // and only the bytes past the limit make it TooLarge.
    EXPECT_EQ(ReadRequestHead(endless.substr(0, kLimit), kLimit, head, used), HeadStatus::Incomplete);
    EXPECT_EQ(Read(endless, head, used), HeadStatus::TooLarge);
    // A whole head just over the limit, and one just within it.
    const std::string start = "GET /metrics HTTP/1.1\r\nX: ";
    // `start` is 26 bytes, so 26 + 8162 + 4 = 8192: a head of exactly the limit is accepted, so
    // the bound is inclusive.
    const std::string within = start + std::string(kLimit - start.size() - 4, 'b') + "\r\n\r\n";
    ASSERT_EQ(within.size(), kLimit);
    EXPECT_EQ(Read(within, head, used), HeadStatus::Complete);
    // 26 + 8192 + 4 = 8222 bytes, over the limit even though the head ends.
    EXPECT_EQ(Read(start + std::string(kLimit, 'b') + "\r\n\r\n", head, used), HeadStatus::TooLarge);

    EXPECT_EQ(Read("HELLO\r\n\r\n", head, used), HeadStatus::Malformed);
    EXPECT_EQ(Read("GET /metrics\r\n\r\n", head, used), HeadStatus::Malformed);
    // A target that is neither origin form nor absolute form.
    EXPECT_EQ(Read("GET metrics HTTP/1.1\r\n\r\n", head, used), HeadStatus::Malformed);
    EXPECT_EQ(Read("GET /metrics HTTP/1.1\r\nno colon\r\n\r\n", head, used), HeadStatus::Malformed);
    // A line starting with a space continues the previous header (obsolete folding), which is
    // refused.
    EXPECT_EQ(Read("GET /metrics HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", head, used), HeadStatus::Malformed);
    EXPECT_EQ(Read("GET /metrics HTTP/1.1\r\nContent-Length: -1\r\n\r\n", head, used), HeadStatus::Malformed);
    // '(' is not a token character, so it cannot appear in a method.
    EXPECT_EQ(Read("G(T /metrics HTTP/1.1\r\n\r\n", head, used), HeadStatus::Malformed);
    // A well-formed version other than 1.0 or 1.1 gets its own status, which AnswerFault turns
    // into 505.
    EXPECT_EQ(Read("GET /metrics HTTP/2.0\r\n\r\n", head, used), HeadStatus::VersionNotSupported);
    EXPECT_EQ(Read("GET /metrics HTTP/1.2\r\n\r\n", head, used), HeadStatus::VersionNotSupported);
}

TEST(HttpExchangeTest, ConnectionCloseAndABodyNotReadCloseTheConnection)
{
    HttpRequestHead head;
    std::size_t used = 0;
    // Connection is a comma-separated list matched without regard to case; `close` anywhere in it
    // closes the connection.
    ASSERT_EQ(Read("GET /metrics HTTP/1.1\r\nConnection: keep-alive, Close\r\n\r\n", head, used), HeadStatus::Complete);
    EXPECT_TRUE(head.close);
    // The body is not read, so its bytes would be taken for the next request; closing avoids that.
    ASSERT_EQ(Read("POST /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", head, used), HeadStatus::Complete);
    EXPECT_TRUE(head.close);
    ASSERT_EQ(Read("POST /metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", head, used), HeadStatus::Complete);
    EXPECT_TRUE(head.close);
    // A length of zero leaves no body bytes behind, so keep-alive holds.
    ASSERT_EQ(Read("GET /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", head, used), HeadStatus::Complete);
    EXPECT_FALSE(head.close);
    // HTTP/1.0 is answered, then closed, whatever it asks.
    ASSERT_EQ(Read("GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", head, used), HeadStatus::Complete);
    EXPECT_TRUE(head.close);
}

TEST(HttpExchangeTest, GetGivesTheMetricsHeadGivesTheirHeadAloneAndTheRestIsRefused)
{
    // Counts the renders, to check which answers build the metrics.
    int renders = 0;
    const auto render = [&renders] {
        ++renders;
        return std::string("vx36_up{module=\"a\"} 1\n");
    };
    HttpRequestHead head;
    head.method = "GET";
    head.path = "/metrics";
    HttpResponse get = AnswerRequest(head, render);
    // The body of "vx36_up{module=\"a\"} 1\n" is 22 bytes; the content type is the Prometheus text
    // format's.
    EXPECT_EQ(get.bytes, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
                         "Content-Length: 22\r\n\r\nvx36_up{module=\"a\"} 1\n");
    EXPECT_FALSE(get.close);

    // HEAD still renders, so its Content-Length is the GET body's 22, but no body is sent; `close`
    // adds the Connection header.
    head.method = "HEAD";
    head.close = true;
    const HttpResponse headOnly = AnswerRequest(head, render);
    EXPECT_EQ(headOnly.bytes, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
                              "Content-Length: 22\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(headOnly.close);
    EXPECT_EQ(renders, 2);

    head.method = "POST";
    head.close = false;
    // Refused methods and unknown paths are answered without rendering, so the count stays at 2.
    const HttpResponse post = AnswerRequest(head, render);
    EXPECT_EQ(post.bytes.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u) << post.bytes;
    EXPECT_NE(post.bytes.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);
    head.method = "GET";
    head.path = "/";
    EXPECT_EQ(AnswerRequest(head, render).bytes.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
    EXPECT_EQ(renders, 2);

    // Each head fault has its status, and every one closes the connection.
    for (const auto& [status, line] : {std::pair<HeadStatus, std::string>{HeadStatus::TooLarge, "431 Request Header Fields Too Large"},
                                       {HeadStatus::Malformed, "400 Bad Request"},
                                       {HeadStatus::VersionNotSupported, "505 HTTP Version Not Supported"}}) {
        const HttpResponse fault = AnswerFault(status);
        EXPECT_EQ(fault.bytes.rfind("HTTP/1.1 " + line + "\r\n", 0), 0u) << fault.bytes;
        EXPECT_NE(fault.bytes.find("\r\nConnection: close\r\n"), std::string::npos);
        EXPECT_TRUE(fault.close);
    }
    // An incomplete head, with the second argument set, is answered 408.
    EXPECT_EQ(AnswerFault(HeadStatus::Incomplete, true).bytes.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u);
}

}  // namespace
}  // namespace vx
