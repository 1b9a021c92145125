// The scripted responses and recorded requests of the API test double: see
// api_test_double.h.
#include "testing/api_test_double.h"

#include <algorithm>
#include <cctype>

namespace orvek::testing {

// The content type stays at its default, application/json. dump() throws if a string in the value
// is not valid UTF-8.
ScriptedResponse ScriptedResponse::json(const nlohmann::json& value, int status)
{
    ScriptedResponse r;
    r.status = status;
    r.body = value.dump();
    return r;
}

ScriptedResponse ScriptedResponse::wrapped(const nlohmann::json& value)
{
    // wrapped(true) gives the body {"value":true} with status 200.
    return json(nlohmann::json{{"value", value}});
}

ScriptedResponse ScriptedResponse::error(int status, const std::string& code, const std::string& message)
{
    return json({{"error", {{"code", code}, {"message", message}}}}, status);
}

ScriptedResponse ScriptedResponse::noContent()
{
    ScriptedResponse r;
    r.status = 204;
    // With the type cleared as well as the body, the server sets no content at all.
    r.contentType.clear();
    return r;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    auto lower = [](std::string_view s) {
        std::string out(s);
        // Taken as unsigned char because std::tolower is undefined for negative values, which
        // bytes above 127 can be.
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    const std::string wanted = lower(name);
    // Walks the headers in recorded order, so the first of several with the same name wins.
    for (const auto& [n, v] : headers)
        if (lower(n) == wanted)
            return v;
    return std::nullopt;
}

nlohmann::json RecordedRequest::json() const
{
    // The false turns exceptions off; callers can test the result with is_discarded().
    return nlohmann::json::parse(body, nullptr, false);
}

} // namespace orvek::testing
