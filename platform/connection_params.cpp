// ConnectionParams: see connection_params.h.
#include "platform/connection_params.h"

namespace orvek::platform {

// Stores connection parameters in a vector that is searched from the front, ignoring case, by both
// set() and the readers. Because set() overwrites an existing line and is the sole way to add one,
// a name occurs at most once and keeps its first position and spelling.
void ConnectionParams::set(std::string_view name, std::string_view value)
{
    for (Line& line : m_lines) {
        if (equalsIgnoringCase(line.name, name)) {
            line.value = value;
            return;
        }
    }
    m_lines.push_back(Line{std::string(name), std::string(value)});
}

std::optional<std::string> ConnectionParams::value(std::string_view name) const
{
    for (const Line& line : m_lines)
        if (equalsIgnoringCase(line.name, name))
            return line.value;
    return std::nullopt;
}

std::string ConnectionParams::valueOr(std::string_view name, std::string_view fallback) const
{
    // The optional separates a missing name from one set to "": the second returns "", not the
    // fallback.
    auto v = value(name);
    return v ? *v : std::string(fallback);
}

std::vector<std::string> ConnectionParams::lines() const
{
    std::vector<std::string> out;
    out.reserve(m_lines.size());
    for (const Line& line : m_lines)
        out.push_back(line.name + "=" + line.value);
    return out;
}

std::vector<std::string> ConnectionParams::linesWithoutPassword() const
{
    std::vector<std::string> out;
    for (const Line& line : m_lines)
        if (!equalsIgnoringCase(line.name, "Password"))
            out.push_back(line.name + "=" + line.value);
    return out;
}

} // namespace orvek::platform
