// RefusedPort: a loopback TCP port where nothing listens (bound, never
// listening, so connects are refused at once), held for the life of the object.
#pragma once

namespace orvek::testing {

class RefusedPort {
public:
    // Throws std::runtime_error when no port can be bound.
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace orvek::testing
