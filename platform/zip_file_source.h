// A libzip data source over a file descriptor that reads the archive in large
// blocks. libzip's own file source reads through stdio in 4 KiB pieces and
// seeks between an entry's header and its data; this one serves every read and
// seek from one 256 KiB block while it can, with pread, so unpacking reads the
// archive in few large sequential reads. Used by zip_archive.cpp only.
#pragma once

#include <zip.h>

#include <filesystem>

#include "platform/result.h"

namespace orvek::platform {

// Opens `zipFile` read-only through the buffered source. The archive owns the
// descriptor and the buffer; zip_discard() releases them. Errors name the file:
// "não foi possível abrir o arquivo ZIP ..." when it cannot be opened, "arquivo
// ZIP inválido ou danificado ..." when libzip rejects what it holds.
Result<zip_t*> openZipBuffered(const std::filesystem::path& zipFile);

} // namespace orvek::platform
