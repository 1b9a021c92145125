// Status: the value an expected platform failure travels in.
#pragma once

#include <ostream>
#include <string>
#include <system_error>
#include <utility>

namespace orvek::platform {

// An empty message means success. `what` names the file, key or value at fault.
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status error(std::string message, std::error_code code = {})
    {
        Status s;
        s.m_message = message.empty() ? std::string("erro desconhecido") : std::move(message);
        s.m_code = code;
        return s;
    }

    bool ok() const { return m_message.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return m_message; }
    std::error_code code() const { return m_code; }

private:
    std::string m_message;
    std::error_code m_code;
};

inline std::ostream& operator<<(std::ostream& os, const Status& s)
{
    return os << (s.ok() ? std::string("OK") : s.message());
}

} // namespace orvek::platform
