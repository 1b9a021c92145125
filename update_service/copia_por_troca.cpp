// Product and package files put in place through the swap engine: see copia_por_troca.h.
#include "update_service/copia_por_troca.h"

#include <set>
#include <stdexcept>

#include "foundation/manipular_arquivos.h"
#include "foundation/orvek_update_config.h"
#include "foundation/troca_arquivos.h"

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

// Copiar and Mover: pDescartaveis says whether the sources may be moved.
std::optional<TFalha> Trocar(const std::string& pDiario,
                             const std::vector<std::pair<std::string, std::string>>& pArquivos,
                             const std::string& pExecucao, bool pDescartaveis)
{
    TTrocaArquivos troca(pDiario);
    std::set<std::string> pastas;
    for (const auto& [origem, alvo] : pArquivos) {
        // CopiarArquivo creates the target's folder; the swap expects it.
        if (const std::string pasta = alvo.substr(0, alvo.find_last_of('\\') + 1); pastas.insert(pasta).second)
            (void)TManipularArquivos::CriarPasta(pasta, 1);
        if (pDescartaveis)
            troca.AdicionarDescartavel(origem, alvo, TManipularArquivos::NomeArquivoOld(alvo));
        else
            troca.Adicionar(origem, alvo, TManipularArquivos::NomeArquivoOld(alvo));
    }
    (void)TManipularArquivos::CriarPasta(PastaKit(), 1);
    const std::string erro = troca.Executar();
    if (erro.empty())
        return std::nullopt;

    const TFalhaTroca& falha = troca.Falha();
    TFalha r;
    std::string modo;
    // A journal failure, or an index past the list, belongs to no pair, so Origem and Alvo stay
    // empty.
    if (falha.Item < pArquivos.size() && falha.Passo != TPassoTroca::tpDiario) {
        r.Origem = pArquivos[falha.Item].first;
        r.Alvo = pArquivos[falha.Item].second;
        modo = MensagemModo(falha, r.Alvo, TManipularArquivos::NomeArquivoOld(r.Alvo));
    }
    // The engine's own reason comes last in both forms, so the mode's fixed wording never hides
    // it.
    r.Mensagem = modo.empty() ? erro : "Opção: " + TManipularArquivos::NomeModoCopia(TModoCopia::mRenameForced) +
                                          kCrLf + modo + kCrLf + erro;
    // A run refused before anything was touched has nothing to restore.
    if (falha.Restaurado && falha.Passo != TPassoTroca::tpPlano)
        r.Mensagem += kCrLf + "Arquivos desta " + pExecucao + " restaurados dos backups .old";
    return r;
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

} // namespace TCopiaPorTroca
