// The printers this computer knows, read cheaply from the spooler's files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvek::platform {

// The spooler files read by listPrinters(): /etc/printcap (written by CUPS and
// by the BSD spooler) and /etc/cups/printers.conf (readable by root).
std::vector<std::filesystem::path> defaultPrinterSources();

// Printer names from a printcap text: the first name of every entry
// ("name|alias:...:"), comments and continuation lines skipped. Does no IO.
std::vector<std::string> parsePrintcap(std::string_view text);

// Printer names from a CUPS printers.conf text ("<Printer name>",
// "<DefaultPrinter name>"). Does no IO.
std::vector<std::string> parseCupsPrinters(std::string_view text);

// The names of every readable source, in source order, each name once. A file
// that is missing or unreadable adds nothing, so a computer without a spooler
// gives an empty list. Never fails.
std::vector<std::string> listPrinters(const std::vector<std::filesystem::path>& sources = defaultPrinterSources());

} // namespace orvek::platform
