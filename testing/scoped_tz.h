// ScopedTz: sets the TZ variable for one test and puts the previous value back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace orvek::testing {

class ScopedTz {
public:
    explicit ScopedTz(const char* tz)
    {
        if (const char* antes = std::getenv("TZ")) {
            m_tinha = true;
            m_antes = antes;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTz()
    {
        if (m_tinha)
            ::setenv("TZ", m_antes.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    bool m_tinha = false;
    std::string m_antes;
};

} // namespace orvek::testing
