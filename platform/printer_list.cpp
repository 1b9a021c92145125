// Printer list: see printer_list.h.
#include "platform/printer_list.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace orvek::platform {
namespace {

// Collects printer names from spooler files in two formats, printcap and CUPS configuration. Each
// file is read whole, its format is judged from its content, and the matching parser walks it line
// by line. Names then pass through one helper that drops empty and repeated ones, keeping the
// order of first appearance.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A final newline adds no empty line: "a\nb\n" gives "a" and "b". Blank lines in between are still
// passed to f.
template <class F>
void forEachLine(std::string_view text, F f)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        f(text.substr(start, end - start));
        start = end + 1;
    }
}

void addOnce(std::vector<std::string>& list, std::string name)
{
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(std::move(name));
}

} // namespace

std::vector<std::filesystem::path> defaultPrinterSources()
{
    return {"/etc/printcap", "/etc/cups/printers.conf"};
}

std::vector<std::string> parsePrintcap(std::string_view text)
{
    std::vector<std::string> out;
    bool continued = false;
    forEachLine(text, [&](std::string_view raw) {
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The old flag is saved before the update because a continuation line may itself end in a
        // backslash and continue further.
        const bool wasContinued = continued;
        continued = !line.empty() && line.back() == '\\';
        if (wasContinued || line.empty() || line.front() == ' ' || line.front() == '\t' || line.front() == '#')
            return;
        // For "lp|Office:\" this keeps "lp". Without a separator the whole line is the name.
        const size_t end = line.find_first_of("|:\\");
        addOnce(out, std::string(trim(line.substr(0, end))));
    });
    return out;
}

std::vector<std::string> parseCupsPrinters(std::string_view text)
{
    std::vector<std::string> out;
    forEachLine(text, [&](std::string_view raw) {
        std::string_view line = trim(raw);
        // The blank inside each tag belongs to the match; it keeps the closing "</Printer>" and
        // other directives out.
        for (std::string_view tag : {std::string_view("<Printer "), std::string_view("<DefaultPrinter ")}) {
            if (line.starts_with(tag) && line.ends_with(">")) {
                line.remove_prefix(tag.size());
                line.remove_suffix(1);
                addOnce(out, std::string(trim(line)));
                return;
            }
        }
    });
    return out;
}

std::vector<std::string> listPrinters(const std::vector<std::filesystem::path>& sources)
{
    std::vector<std::string> out;
    for (const auto& source : sources) {
        std::ifstream in(source, std::ios::binary);
        if (!in)
            continue;
        std::ostringstream buf;
        buf << in.rdbuf();
        const std::string text = buf.str();
        // Decided by content, not by path, so callers may pass files of any name in either format.
        const bool cups = text.find("<Printer ") != std::string::npos ||
                          text.find("<DefaultPrinter ") != std::string::npos;
        // Each parser removes repeats within its own file; this second pass removes those between
        // files.
        for (auto& name : cups ? parseCupsPrinters(text) : parsePrintcap(text))
            addOnce(out, std::move(name));
    }
    return out;
}

} // namespace orvek::platform
