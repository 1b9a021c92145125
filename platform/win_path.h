// Windows-form path text mapped onto the native file system under ORVEK_ROOT.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvek::platform {

// The folder that stands for "the machine's drives": $ORVEK_ROOT, or the
// build's configured default (configuredOrvekRoot(), normally /var/lib/orvek).
// Read from the environment on every call (tests change it). Does no IO.
std::filesystem::path orvekRoot();

// Maps Windows-form text onto a native path:
//   "X:\a\b"          -> $ORVEK_ROOT/X/a/b  (drive letter upper-cased)
//   "\\host\share\a"  -> $ORVEK_ROOT/UNC/host/share/a
//   "/already/native" -> unchanged
// Each component is resolved against what exists, exact spelling first, then
// ignoring (ASCII) case; components that do not exist keep their spelling.
// "." and ".." are folded first, by the text, and ".." stops at the drive's root
// or at the share ("C:\..\X" is "C:\X"), so a mapped text never leaves
// $ORVEK_ROOT/X or $ORVEK_ROOT/UNC/host/share.
// Returns nullopt for a relative or empty text: it is never resolved against the
// current folder. Reads directories; creates nothing.
std::optional<std::filesystem::path> toNativePath(std::string_view windowsPath);

// True for Windows-form text on a mapped drive ("X:\..." or
// "\\host\share\...") with no ".." component (blanks around it count):
// the form a Windows program writes. Native, relative and climbing texts are
// not. Does no IO.
bool isWindowsFormPath(std::string_view text);

// The inverse mapping: a native path below ORVEK_ROOT becomes Windows-form text
// ("C:\a\b"); any other native path is returned as its generic string. Does no IO.
std::string toWindowsPath(const std::filesystem::path& nativePath);

// True when the Windows-form (or native) path names an existing file or folder.
bool pathExists(std::string_view windowsPath);
bool fileExists(std::string_view windowsPath);     // a regular file
bool directoryExists(std::string_view windowsPath);

} // namespace orvek::platform
