// uOrvekUtil.Datas: the numeric date-time stamp, date-time formatting and the
// whole-hour time-zone offset.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

// The date-time as digits, each part left-padded with zeros and never cut:
// mode 0 yyyymmddhhnnss + milliseconds in 4 digits (18 digits, e.g.
// 2024-03-15 08:05:09.123 gives "202403150805090123"), mode 1 yyyymmdd, mode 2
// yyyymm, any other mode "0". A value that cannot be decoded (not finite, or
// outside years 1 to 9999) raises std::runtime_error with the decoding error's
// message. Does no IO.
std::string DataHoraNumerica(uint8_t mode, orvek::platform::DateTime value);

// The computer's standard-time offset from UTC in whole hours, positive east of
// Greenwich: the bias in minutes (UTC = local + bias) divided by -60, truncated
// toward zero. Daylight saving time is ignored. Reads the TZ of the process.
int32_t FusoHorarioLocal();

// The date-time written under pFormato with the kit's fixed Brazilian format
// settings (orvek::platform::formatDateTime: "DD/MM/YYYY hh:nn:ss:zzz" gives
// "15/03/2024 08:05:09:123"). Errors pass to the caller. Does no IO.
std::string FormatarDataHora(const std::string& pFormato, orvek::platform::DateTime pDataHora);
