// Product and package files put in place through the swap engine: see copia_por_troca.h.
#include "update_service/copia_por_troca.h"

#include <functional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "foundation/manipular_arquivos.h"
#include "foundation/orvek_update_config.h"
#include "foundation/troca_arquivos.h"
#include "platform/win_path.h"
#include "platform/zip_archive.h"

namespace TCopiaPorTroca {
namespace {

// Turns a list of (source, target) pairs into one journaled swap, and a failed swap into the text
// a stage reports. Copiar and Mover differ only in the flag they hand to Trocar, which fills a
// TTrocaArquivos, runs it and builds a TFalha from what it says about the failure. No state stays
// in memory between calls: the journal file is the only link, so a stage must give Recuperar the
// same Diario name that it gave the run.
const std::string kCrLf = "\r\n";

// Keeps the trailing backslash, so callers append a file name directly: "C:\a\b.ini" would give
// "C:\a\". A path without a backslash gives "", because npos + 1 wraps to 0.
std::string PastaKit()
{
    const std::string ini = TOrvek_UpdateConfig::kConfigIni;
    return ini.substr(0, ini.find_last_of('\\') + 1);
}

// The message CopiarArquivo in mode mRenameForced gives for the same step.
std::string MensagemModo(const TFalhaTroca& pFalha, const std::string& pAlvo, const std::string& pBackup)
{
    switch (pFalha.Passo) {
    case TPassoTroca::tpDescarte: return "Erro no Renomear " + kCrLf + pBackup;
    case TPassoTroca::tpBackup: return "Erro no Renomear " + kCrLf + pAlvo;
    case TPassoTroca::tpPreparo:
    case TPassoTroca::tpTroca: return "Erro no Copiar Arquivo " + kCrLf + pAlvo + kCrLf + "Já Existe no Destino";
    // An empty text makes Trocar report the engine's reason alone, without the copy mode's
    // heading.
    default: return "";
    }
}

// The failure of a run as the copy mode gives it; pArquivo(k) is the
// (source, target) of item k (when k is an item).
TFalha Falha(const TTrocaArquivos& pTroca, const std::string& erro, const std::string& pExecucao,
             std::size_t pItens, const std::function<std::pair<std::string, std::string>(std::size_t)>& pArquivo)
{
    const TFalhaTroca& falha = pTroca.Falha();
    TFalha r;
    std::string modo;
    if (falha.Item < pItens && falha.Passo != TPassoTroca::tpDiario) {
        std::tie(r.Origem, r.Alvo) = pArquivo(falha.Item);
        modo = MensagemModo(falha, r.Alvo, TManipularArquivos::NomeArquivoOld(r.Alvo));
    }
    r.Mensagem = modo.empty() ? erro : "Opção: " + TManipularArquivos::NomeModoCopia(TModoCopia::mRenameForced) +
                                          kCrLf + modo + kCrLf + erro;
    // A run refused before anything was touched has nothing to restore.
    if (falha.Restaurado && falha.Passo != TPassoTroca::tpPlano)
        r.Mensagem += kCrLf + "Arquivos desta " + pExecucao + " restaurados dos backups .old";
    return r;
}

// CopiarArquivo creates the target's folder; the swap expects it.
void CriarPastaAlvo(const std::string& pAlvo, std::set<std::string>& pCriadas)
{
    if (const std::string pasta = pAlvo.substr(0, pAlvo.find_last_of('\\') + 1); pCriadas.insert(pasta).second)
        (void)TManipularArquivos::CriarPasta(pasta, 1);
}

// Copiar and Mover: pDescartaveis says whether the sources may be moved.
std::optional<TFalha> Trocar(const std::string& pDiario,
                             const std::vector<std::pair<std::string, std::string>>& pArquivos,
                             const std::string& pExecucao, bool pDescartaveis)
{
    TTrocaArquivos troca(pDiario);
    std::set<std::string> pastas;
    for (const auto& [origem, alvo] : pArquivos) {
        CriarPastaAlvo(alvo, pastas);
        if (pDescartaveis)
            troca.AdicionarDescartavel(origem, alvo, TManipularArquivos::NomeArquivoOld(alvo));
        else
            troca.Adicionar(origem, alvo, TManipularArquivos::NomeArquivoOld(alvo));
    }
    (void)TManipularArquivos::CriarPasta(PastaKit(), 1);
    const std::string erro = troca.Executar();
    if (erro.empty())
        return std::nullopt;
    return Falha(troca, erro, pExecucao, pArquivos.size(), [&](std::size_t k) { return pArquivos[k]; });
}

} // namespace

std::string Diario(const std::string& pNome) { return PastaKit() + "Troca_" + pNome + ".diario"; }

void Recuperar(const std::string& pDiario)
{
    if (const std::string erro = TTrocaArquivos::Recuperar(pDiario); !erro.empty())
        throw std::runtime_error(erro);
}

std::optional<TFalha> Copiar(const std::string& pDiario,
                             const std::vector<std::pair<std::string, std::string>>& pArquivos,
                             const std::string& pExecucao)
{
    return Trocar(pDiario, pArquivos, pExecucao, false);
}

std::optional<TFalha> Mover(const std::string& pDiario,
                            const std::vector<std::pair<std::string, std::string>>& pArquivos,
                            const std::string& pExecucao)
{
    return Trocar(pDiario, pArquivos, pExecucao, true);
}

std::optional<TFalha> Descompactar(const std::string& pDiario, const std::string& pZip, const std::string& pPasta,
                                   const std::string& pExecucao,
                                   const std::function<void(const std::string& pNome)>& pValidar,
                                   std::size_t& pArquivos)
{
    pArquivos = 0;
    const std::string rotulo = "[DesCompactarAll] " + pZip + " -> " + pPasta + ": ";
    const auto zip = orvek::platform::toNativePath(pZip);
    if (!zip)
        throw EDescompactacao("[DesCompactarAll] caminho inválido (não é absoluto): \"" + pZip + "\"");
    auto aberto = orvek::platform::ZipTopLevelFiles::open(*zip);
    if (!aberto)
        throw EDescompactacao(rotulo + aberto.status().message());
    orvek::platform::ZipTopLevelFiles& pacote = aberto.value();
    for (std::size_t k = 0; k < pacote.size(); ++k)
        pValidar(std::string(pacote.name(k)));
    pArquivos = pacote.size();
    if (pArquivos == 0)
        return std::nullopt;

    // The package's files are written by the swap itself, once its journal names them.
    TTrocaArquivos troca(pDiario);
    std::set<std::string> pastas;
    CriarPastaAlvo(pPasta, pastas);
    troca.Reservar(pacote.size());
    for (std::size_t k = 0; k < pacote.size(); ++k) {
        const std::string alvo = pPasta + std::string(pacote.name(k));
        troca.AdicionarGerado(pZip, alvo, TManipularArquivos::NomeArquivoOld(alvo));
    }
    (void)TManipularArquivos::CriarPasta(PastaKit(), 1);
    std::string falhaZip; // the unpack's own failure, when it is the one
    const std::string erro = troca.Executar([&](const TTrocaArquivos::TNovos& pNovos) -> std::string {
        const orvek::platform::Status s = pacote.extract([&](std::size_t k) {
            const TTrocaArquivos::TNovoGerado novo = pNovos(k);
            return orvek::platform::ZipTopLevelFiles::Staged{novo.Caminho, novo.Modo != 0 ? novo.Modo : pacote.mode(k)};
        });
        if (!s.ok())
            falhaZip = rotulo + s.message();
        return falhaZip;
    });
    if (erro.empty())
        return std::nullopt;
    if (!falhaZip.empty() && troca.Falha().Restaurado)
        throw EDescompactacao(falhaZip);
    return Falha(troca, erro, pExecucao, pacote.size(), [&](std::size_t k) {
        return std::pair<std::string, std::string>(pZip, pPasta + std::string(pacote.name(k)));
    });
}

} // namespace TCopiaPorTroca
