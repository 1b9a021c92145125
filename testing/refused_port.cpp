// RefusedPort: see refused_port.h.
#include "testing/refused_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvek::testing {

// Binds a loopback socket and leaves it without listen(), keeping the descriptor open until the
// destructor so that the port stays taken.
RefusedPort::RefusedPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // sin_port is still 0 from a{}, so bind picks a free port and getsockname tells which.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("RefusedPort: no loopback port could be bound");
    }
    m_port = ntohs(a.sin_port);
}

RefusedPort::~RefusedPort() { ::close(m_fd); }

} // namespace orvek::testing
