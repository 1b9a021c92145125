// TOrvekUtil: the system's event log, network state and printers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TOrvekUtil {

// The kind of an event-log entry, in this order.
enum class TTipoRegistro { trInformation, trWorning, trError };

// True when an interface of this computer is up, not loopback, and has an
// address (a LAN without Internet access counts). Contacts no host.
bool ExisteInternet();

// Writes Mensagem as one entry of the system log (syslog) under the event
// source Fonte (the ident): information, warning or error by Tipo. The log is
// opened for this call and closed again. Never raises.
void GravaRegistroEW(const std::string& Fonte, const std::string& Mensagem, TTipoRegistro Tipo);

// Index of the first installed printer whose name contains PrinterName, both
// upper-cased (Latin letters with their accents); -1 when none matches or no
// printer is installed. The list is read twice at most (a printer added in
// between is found). Reads the spooler's files; never raises.
int32_t GetIndexPrinter(const std::string& PrinterName);

// The same search over a given list of printer names. Does no IO.
int32_t IndiceImpressora(const std::string& PrinterName, const std::vector<std::string>& pImpressoras);

} // namespace TOrvekUtil
