// InstanceLock: the single-instance test of a program: an exclusive flock on
// $ORVEK_ROOT/locks/<name>.lock, held for the object's life.
#pragma once

#include <string>
#include <string_view>

namespace orvek::platform {

class InstanceLock {
public:
    enum class Outcome { kAcquired, kHeldElsewhere, kFailed };

    // Tries once, without waiting, to take the lock for the plain file name
    // `name` (a program's file name with its extension). The lock file and its
    // folder are created when missing; the file is this user's alone (mode
    // 0600; one another user made is replaced; a link in its place is
    // refused, never followed). The descriptor is close-on-exec, so a
    // program this process starts (its own restart included) never inherits
    // the lock. A name holding "/", "\", NUL or being "." or ".." fails.
    explicit InstanceLock(std::string_view name);
    ~InstanceLock();   // releases the lock
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return m_outcome; }
    bool acquired() const { return m_outcome == Outcome::kAcquired; }
    // Why kFailed came, naming the lock file; "" otherwise.
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    Outcome m_outcome = Outcome::kFailed;
    std::string m_error;
};

} // namespace orvek::platform
