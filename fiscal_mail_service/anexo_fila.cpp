// Attachments of queued e-mails: see anexo_fila.h.
#include "fiscal_mail_service/anexo_fila.h"

#include "platform/no_follow_open.h"
#include "platform/win_path.h"

namespace AnexoFila {

std::optional<orvek::platform::MailAttachment> Abrir(const std::string& pNome, const std::filesystem::path& pBanco)
{
    using namespace orvek::platform;
    if (!isWindowsFormPath(pNome))
        return std::nullopt;
    // The owner of the database as it stands, the same file the connection uses.
    const std::optional<FileIdentity> banco = identityOf(pBanco);
    const std::optional<std::filesystem::path> nativo = toNativePath(pNome);
    if (!banco || !nativo)
        return std::nullopt;
    auto aberto = openRegularFileNoFollow(*nativo);
    if (!aberto)
        return std::nullopt;
    const OpenedFile& arquivo = **aberto;
    // The kit's folder by identity: another spelling or a hard-linked folder
    // name does not get past it.
    if (const auto pastaKit = toNativePath(kPastaKit))
        if (const auto kit = identityOf(*pastaKit))
            for (const FileIdentity& pasta : arquivo.folders())
                if (pasta.device == kit->device && pasta.inode == kit->inode)
                    return std::nullopt;
    if (!accountMayRead(arquivo, banco->owner, banco->group))
        return std::nullopt;
    return MailAttachment{nativo->filename().string(), *aberto};
}

} // namespace AnexoFila
