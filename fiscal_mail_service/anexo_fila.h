// Which attachment of a queued e-mail may be mailed. Whoever can write
// Transmissoes.db names the files, and the service runs as root: a file is
// attached only when the owner of the database could read it without the
// service, so nothing reaches a recipient that its writer could not read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/mail_transport.h"

namespace AnexoFila {

// The kit's own folder (settings, deployment secrets, logs): never attached.
inline constexpr const char* kPastaKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

// pNome opened once for reading, or nullopt when it may not be mailed: it is
// not in Windows form (X:\... or \\host\share\...) or holds "..", a symbolic
// link stands in any component, it is no regular file, it lies in the kit's
// folder or below, or the owner of pBanco (the native database file) could
// not pass its folders or read it. Every check is made on the descriptor
// that is then sent. Reads the file system.
std::optional<orvek::platform::MailAttachment> Abrir(const std::string& pNome, const std::filesystem::path& pBanco);

} // namespace AnexoFila
