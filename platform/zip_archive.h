// ZIP archives: packing files under their bare names (on libzip), and
// unpacking an archive below a folder safely (with the kit's own reader).
#pragma once

#include <filesystem>
#include <vector>

#include "platform/status.h"

namespace orvek::platform {

// Creates `zipFile` anew (an existing file of that name is replaced once the
// new archive is complete) holding each of `files` under its bare file name,
// deflated, with its modification time and Unix permission bits. Two files of
// one name: the later one is kept. Reads the files; the caller passes only
// files that exist. Blocks.
Status createZip(const std::filesystem::path& zipFile, const std::vector<std::filesystem::path>& files);

// Unpacks every entry of `zipFile` below `destFolder` (which must exist),
// keeping the entries' sub-folders. Before anything is written every entry is
// checked: a name that could leave the folder (checkZipEntryName), a link
// entry, an encrypted entry or one of a method other than stored and deflated,
// a target that is a folder where a file goes (or the reverse) or a read-only
// file refuses the whole archive with a message naming the entry;
// so does a total of declared sizes above the target's availableSpace().
// No entry is inflated past its declared size: one that holds more fails there.
// An archive whose directory does not hold together (see ZipDirectory::open
// and forEachEntry) fails with "arquivo ZIP inválido ou danificado" and its name.
// Each file is then streamed to a temporary name in its folder and renamed
// over its target, so a running program is never opened for writing and a
// failure leaves no partial file (files already in place stay). A replaced
// file keeps its permission bits; a new one takes the entry's (Unix archives)
// or 0644 (0444 when a Windows entry is read-only), less the process umask and
// never writable by others (an entry of 0666 under umask 022 gives 0644); an
// entry without permission bits gives 0644. The entry's time becomes
// the file's modification time. Names are matched against existing files
// ignoring case, as on Windows. File operations go through fileOperations().
Status extractZip(const std::filesystem::path& zipFile, const std::filesystem::path& destFolder);

} // namespace orvek::platform
