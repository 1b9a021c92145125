// ConnectionParams: a database connection's parameters as ordered name=value lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_case.h"

namespace orvek::platform {

// Names compare ignoring ASCII case; the first line of a name wins on reading.
// Lines keep the order they were added in. Does no IO.
class ConnectionParams {
public:
    void clear() { m_lines.clear(); }
    // Appends "name=value"; a name already present is set in place instead.
    void set(std::string_view name, std::string_view value);
    // The value of the first line called `name`, or nullopt.
    std::optional<std::string> value(std::string_view name) const;
    // As value(), with "" for a missing name.
    std::string valueOr(std::string_view name, std::string_view fallback = {}) const;

    // Every line, "name=value", in order.
    std::vector<std::string> lines() const;
    // The lines without any "Password" line (any case), for logs and mails:
    // a secret never leaves the process through this.
    std::vector<std::string> linesWithoutPassword() const;
    bool empty() const { return m_lines.empty(); }

private:
    struct Line {
        std::string name;
        std::string value;
    };
    std::vector<Line> m_lines;
};

} // namespace orvek::platform
