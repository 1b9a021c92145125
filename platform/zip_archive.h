// ZIP archives: packing files under their bare names (on libzip), and
// unpacking an archive below a folder safely (with the kit's own reader).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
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

// The plain files at an archive's top level (entries in folders, folders and
// hidden names ".x" left out, as a folder listing leaves them out), unpacked
// straight to new names the caller picks: for a caller that stages each file
// beside the one it replaces, so that nothing is written twice or renamed
// but into place. Entries in folders are checked, never written.
class ZipTopLevelFiles {
public:
    // Opens the archive and checks every entry as extractZip does wherever
    // it would go (name, link, encryption, method, data shared by two
    // entries); errors as extractZip's. Two names differing only in case are
    // one file (the later entry's, under the first spelling). Reads the
    // archive's directory only; a few dozen bytes an entry.
    static Result<ZipTopLevelFiles> open(const std::filesystem::path& zipFile);

    ZipTopLevelFiles(ZipTopLevelFiles&&) noexcept;
    ZipTopLevelFiles& operator=(ZipTopLevelFiles&&) noexcept;
    ~ZipTopLevelFiles();

    std::size_t size() const;
    // The bare name of file `index` (UTF-8), valid while this object lives.
    std::string_view name(std::size_t index) const;
    // The mode a new file of that entry takes (extractZip's rule).
    unsigned mode(std::size_t index) const;

    struct Staged {
        std::string path; // native; must not exist
        unsigned mode = 0;
    };
    // Writes every file, in archive order, to where(index): created there
    // (never replacing), with the given mode and the entry's time, its CRC
    // checked. The declared sizes are checked against the free space of the
    // first file's folder first. A failure (damaged data, full disk, a stop
    // asked of the service) stops there; the file being written is removed,
    // the files written before it stay (the caller's to delete). Errors name
    // the archive's entry as extractZip's do. Blocks.
    Status extract(const std::function<Staged(std::size_t index)>& where);

private:
    struct State;
    explicit ZipTopLevelFiles(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace orvek::platform
