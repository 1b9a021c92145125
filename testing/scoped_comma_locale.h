// ScopedCommaLocale: runs a test under a Brazilian locale (decimal ",",
// thousands "."), as a desktop session may start a program, and puts the C
// locale back afterwards.
#pragma once

#include <string>

namespace orvek::testing {

// Sets LC_ALL to pt_BR.UTF-8: the system's own copy when it is installed,
// otherwise one compiled once per process with localedef (from the "locales"
// package) into a private temporary folder that LOCPATH names. active() is
// false, with the reason in why(), when neither is possible.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool active() const { return m_active; }
    const std::string& why() const { return m_why; }

private:
    bool m_active = false;
    std::string m_why;
};

} // namespace orvek::testing
