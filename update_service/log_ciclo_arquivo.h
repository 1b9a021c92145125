// GravarLogCiclo: the service's log entry written to the kit's log tree, for
// as long as the application log (TRoboLog) is not linked into the service.
#pragma once

#include <string>

#include "platform/date_time.h"

// Writes one entry file <yyyymmddhhnnss + 4-digit ms>.log in the month folder
// C:\ORVEKSISTEMAS\Orvek_Update\LogOrvek_Update\<yyyy>\<mm> (created when
// missing): the date and time, a line of 17 hyphens, then the text; CR LF
// after every line, UTF-8. An entry of a millisecond already taken goes under
// the next free one, so none is lost.
// Never raises; returns the native path written, or "" when nothing could be.
std::string GravarLogCiclo(const std::string& pTexto, orvek::platform::DateTime pMomento);
