// The system event log: syslog, with the event source as the ident.
#pragma once

#include <string_view>

namespace orvek::platform {

enum class EventKind { kInformation, kWarning, kError };

// Writes one entry under `source` (the syslog ident; "" uses the program's
// name) with facility user: information as LOG_INFO, warning as LOG_WARNING,
// error as LOG_ERR. The log is opened for this one call and closed again.
// Never fails visibly: syslog has no error report.
void writeEventLog(std::string_view source, std::string_view message, EventKind kind);

} // namespace orvek::platform
