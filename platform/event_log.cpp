// The system event log: see event_log.h.
#include "platform/event_log.h"

#include <syslog.h>

#include <mutex>
#include <string>

namespace orvek::platform {

void writeEventLog(std::string_view source, std::string_view message, EventKind kind)
{
    int priority = LOG_INFO;
    switch (kind) {
    case EventKind::kInformation: priority = LOG_INFO; break;
    case EventKind::kWarning: priority = LOG_WARNING; break;
    case EventKind::kError: priority = LOG_ERR; break;
    }
    // openlog keeps the ident pointer and the connection is process-wide, so
    // one writer at a time, and the ident lives until closelog.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    const std::string ident(source);
    ::openlog(ident.empty() ? nullptr : ident.c_str(), LOG_PID | LOG_NDELAY, LOG_USER);
    const std::string text(message);
    ::syslog(priority, "%s", text.c_str());
    ::closelog();
}

} // namespace orvek::platform
