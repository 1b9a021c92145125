// Tests of the HTTP request layer's guards: what may reach the wire and what
// an error text may show, and that a stop request ends an exchange.
#include "platform/http_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/stop_request.h"
#include "testing/http_test_server.h"

namespace {

using orvek::platform::httpPost;
using orvek::platform::HttpPost;
using orvek::platform::redactedUrl;

TEST(HttpRequestTest, RedactedUrlDropsUserInformationQueryAndFragment)
{
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"https://user:pass@host:8443/api/x?token=abc#f", "https://host:8443/api/x"},
        {"http://host/up", "http://host/up"},
        {"http://a@b@host/p", "http://host/p"},
        {"http://host/p@q", "http://host/p@q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(redactedUrl(c.url), c.expected);
    }
}

TEST(HttpRequestTest, RefusesOtherSchemesAndHeaderInjectionBeforeSending)
{
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/x", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(url);
        HttpPost p;
        p.url = url;
        const auto r = httpPost(p);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.status().message().find("só http e https"), std::string::npos) << r.status();
    }
    HttpPost p;
    p.url = "http://127.0.0.1:9/x";
    p.headers = {{"Authorization", "Bearer segredo\r\nX-Outro: 1"}};
    const auto r = httpPost(p);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().message().find("segredo"), std::string::npos) << r.status();
}

TEST(HttpRequestTest, AStopRequestEndsAnExchangeInProgress)
{
    orvek::testing::HttpTestServer server("/nonexistent");   // serves only the route
    server.addTrickle("/lento", 100000, 3);
    std::thread stopper([&] {
        while (server.requests().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        orvek::platform::requestStop();
    });
    HttpPost p;
    p.url = server.url("/lento");
    p.limits.totalMs = 600000;   // nothing but the stop ends the trickle
    p.limits.stallSeconds = 600;
    const auto r = httpPost(p);
    stopper.join();
    orvek::platform::resetStopRequest();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.status().message().find("interrompida: parada solicitada"), std::string::npos) << r.status();
}

} // namespace
