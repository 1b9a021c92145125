// The swap with backups and roll-back: see substituicao_arquivos.h.
#include "updater/substituicao_arquivos.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "foundation/manipular_arquivos_copia.h"
#include "platform/file_operations.h"
#include "platform/win_path.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::fileOperations;
using orvek::platform::Status;

fs::path Nativo(const std::string& pCaminho)
{
    auto nativo = orvek::platform::toNativePath(pCaminho);
    if (!nativo)
        throw std::runtime_error("caminho inválido: \"" + pCaminho + "\"");
    return *nativo;
}

bool Existe(const fs::path& pCaminho)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(pCaminho, ec));
}

void Exigir(const Status& pStatus, const std::string& pPasso)
{
    if (!pStatus.ok())
        throw std::runtime_error(pPasso + ": " + pStatus.message());
}

} // namespace

TSubstituicaoArquivos::TSubstituicaoArquivos(std::vector<TItemSubstituicao> pItens) : FItens(std::move(pItens)) {}

bool TSubstituicaoArquivos::Executar()
{
    FErro.clear();
    FFeitos.assign(FItens.size(), {});
    size_t i = 0;
    try {
        for (; i < FItens.size(); ++i) {
            const TItemSubstituicao& item = FItens[i];
            TFeito& feito = FFeitos[i];
            const fs::path novo = Nativo(item.Novo);
            const fs::path destino = Nativo(item.Destino);
            const fs::path backup = Nativo(item.Backup);
            if (!Existe(novo))
                throw std::runtime_error("arquivo novo não encontrado: " + item.Novo);
            if (!item.BackupAntigo.empty()) {
                Exigir(fileOperations().moveFile(backup, Nativo(item.BackupAntigo)),
                       "[Afastar backup antigo] " + item.Backup);
                feito.Afastado = true;
            }
            if (Existe(destino)) {
                if (Existe(backup))
                    throw std::runtime_error("o backup já existe: " + item.Backup);
                Exigir(fileOperations().copyFile(destino, backup), "[Backup] " + item.Destino);
                feito.Copiado = true;
                const auto modo = static_cast<unsigned>(fs::status(destino).permissions() & fs::perms::mask);
                Exigir(fileOperations().setMode(novo, modo), "[Modo] " + item.Novo);
            }
            Exigir(fileOperations().replaceFile(novo, destino), "[Substituir] " + item.Destino);
            feito.Trocado = true;
        }
        return true;
    } catch (const std::exception& e) {
        FErro = e.what();
    }
    // The item that failed may have done some of its steps: undo it too.
    FRestaurado = Desfazer(i + 1);
    return false;
}

bool TSubstituicaoArquivos::Desfazer()
{
    FErro.clear();
    FRestaurado = Desfazer(FFeitos.size());
    return FRestaurado;
}

bool TSubstituicaoArquivos::Desfazer(size_t pQuantos)
{
    bool inteiro = true;
    auto anotar = [&](const Status& pStatus, const std::string& pPasso) {
        if (pStatus.ok())
            return;
        inteiro = false;
        FErro += (FErro.empty() ? "" : "; ") + std::string("não restaurado ") + pPasso + ": " + pStatus.message();
    };
    for (size_t i = pQuantos; i-- > 0;) {
        const TItemSubstituicao& item = FItens[i];
        TFeito& feito = FFeitos[i];
        try {
            const fs::path destino = Nativo(item.Destino);
            const fs::path backup = Nativo(item.Backup);
            if (feito.Trocado && feito.Copiado) {
                // The backup goes back over the new file in one step: the
                // destination is never missing, and the backup name is free again.
                const Status s = fileOperations().replaceFile(backup, destino);
                anotar(s, item.Destino);
                if (s.ok())
                    feito.Trocado = feito.Copiado = false;
            } else if (feito.Trocado) {
                const Status s = fileOperations().removeFile(destino);
                anotar(s, item.Destino);
                if (s.ok())
                    feito.Trocado = false;
            } else if (feito.Copiado) {
                const Status s = fileOperations().removeFile(backup);
                anotar(s, item.Backup);
                if (s.ok())
                    feito.Copiado = false;
            }
            if (feito.Afastado && !feito.Copiado) {
                const Status s = fileOperations().moveFile(Nativo(item.BackupAntigo), backup);
                anotar(s, item.Backup);
                if (s.ok())
                    feito.Afastado = false;
            }
        } catch (const std::exception& e) {
            inteiro = false;
            FErro += (FErro.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    return inteiro;
}

void TSubstituicaoArquivos::Concluir()
{
    for (size_t i = 0; i < FItens.size() && i < FFeitos.size(); ++i)
        if (FFeitos[i].Afastado)
            (void)TManipularArquivos::ApagarArquivo(FItens[i].BackupAntigo, 10, 500);
}
