// Windows-form path mapping: see win_path.h.
#include "platform/win_path.h"

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/kit_locations.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

// Translates between Windows-form paths and native paths under one root folder, and answers
// existence questions through that translation. Text is first classed as native, drive or share,
// then split at either slash, folded for dots and only then looked up on disk one component at a
// time. The way back works on the text alone and leaves paths outside the root as native text. The
// root is read from the environment at each use, so a change takes effect at once.
std::vector<std::string> splitComponents(std::string_view text)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// Appends one component, preferring the exact spelling, then a case-blind match.
fs::path appendResolved(const fs::path& base, const std::string& name)
{
    std::error_code ec;
    fs::path exact = base / name;
    // symlink_status does not follow the link, so a link with a missing target still counts as an
    // exact match.
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    // Errors land in `ec` instead of being thrown: when `base` is missing or is no folder, the
    // loop ends and the given spelling is kept. If several names differ only in case, the first
    // one the directory lists wins.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (equalsIgnoringCase(candidate, name))
            return base / candidate;
    }
    return exact;
}

} // namespace

fs::path orvekRoot()
{
    const char* root = std::getenv("ORVEK_ROOT");
    if (root != nullptr && *root != '\0')
        return fs::path(root);
    return configuredOrvekRoot();
}

std::optional<fs::path> toNativePath(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (text.front() == '/')
        return fs::path(std::string(text));

    fs::path base = orvekRoot();
    std::vector<std::string> parts;
    size_t floor = 0;   // components that ".." never removes: the drive's root, or a share's host and name
    if (text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
        if (text.size() > 2 && text[2] != '\\' && text[2] != '/')
            return std::nullopt; // "C:foo" is relative to the drive's current folder
        // Clearing bit 0x20 upper-cases an ASCII letter: 'c', 0x63, becomes 'C', 0x43.
        base /= std::string(1, char(text[0] & ~0x20));
        parts = splitComponents(text.substr(2));
    } else if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        base /= "UNC";
        parts = splitComponents(text.substr(2));
        // Host and share must both be real names, because the folding below counts on them being
        // the first two entries it protects.
        if (parts.size() < 2 || parts[0] == "." || parts[0] == ".." || parts[1] == "." || parts[1] == "..")
            return std::nullopt;
        floor = 2;
    } else {
        return std::nullopt;
    }

    // As Windows does, "." and ".." are folded by the text before anything is
    // looked up, and "C:\.." is "C:\": no spelling leaves the drive or the share.
    std::vector<std::string> folded;
    for (std::string& part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            // With a floor of 0, "C:\a\..\..\b" removes `a`, ignores the second "..", and ends as
            // C/b.
            if (folded.size() > floor)
                folded.pop_back();
            continue;
        }
        folded.push_back(std::move(part));
    }
    // Order matters: each name is looked up in the folder that the previous step resolved, with
    // its spelling on disk.
    for (const std::string& part : folded)
        base = appendResolved(base, part);
    return base;
}

std::string toWindowsPath(const fs::path& nativePath)
{
    const fs::path root = orvekRoot().lexically_normal();
    const fs::path rel = nativePath.lexically_normal().lexically_relative(root);
    // Outside the root the relative path is empty or begins with "..".
    if (rel.empty() || rel.begin()->string() == "..")
        return nativePath.generic_string();

    auto it = rel.begin();
    const std::string first = it->string();
    std::string out;
    if (first == "UNC") {
        // One backslash only; the loop adds another before the host, which makes the leading pair.
        out = "\\";
    } else if (first.size() == 1 && ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z'))) {
        out = first + ":";
    } else {
        return nativePath.generic_string();
    }
    for (++it; it != rel.end(); ++it) {
        // A trailing slash leaves an empty last element, which would add a stray backslash.
        if (it->empty())
            continue;
        out += '\\';
        out += it->string();
    }
    if (out.size() == 2)
        out += '\\'; // "C:" alone is the drive's root
    return out;
}

bool pathExists(std::string_view windowsPath)
{
    auto p = toNativePath(windowsPath);
    std::error_code ec;
    // Text that cannot be mapped counts as not existing, and so does a lookup that fails, since
    // the overload taking `ec` does not throw.
    return p && fs::exists(*p, ec);
}

bool isWindowsFormPath(std::string_view text)
{
    const bool drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
                       text[2] == '\\';
    const bool share = text.substr(0, 2) == "\\\\";
    if (!drive && !share)
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\\' && text[i] != '/')
            continue;
        if (trimmedView(text.substr(start, i - start)) == "..")
            return false;
        start = i + 1;
    }
    return true;
}

bool fileExists(std::string_view windowsPath)
{
    auto p = toNativePath(windowsPath);
    std::error_code ec;
    return p && fs::is_regular_file(*p, ec);
}

bool directoryExists(std::string_view windowsPath)
{
    auto p = toNativePath(windowsPath);
    std::error_code ec;
    return p && fs::is_directory(*p, ec);
}

} // namespace orvek::platform
