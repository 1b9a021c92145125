// Tests of the HTTP request layer's guards: what may reach the wire and what
// an error text may show.
#include "platform/http_request.h"

#include <gtest/gtest.h>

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

} // namespace
