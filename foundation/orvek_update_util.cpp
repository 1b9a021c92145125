// Install and start of a service: see orvek_update_util.h.
#include "foundation/orvek_update_util.h"

#include <stdexcept>

#include "foundation/manipular_servicos.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/win_path.h"

namespace {
// Starts a service by polling its state rather than trusting the result of each command, and
// prepares the scrambled words for the updater. IniciaServico discards what Servico returns, so
// the last state read alone decides between returning and raising. The two version helpers feed
// each other: NomeSistemaUpdater picks its name from the number VersaoSemPontos gives.
// PalavrasAtualizador depends on the deployment key through CriptografiaVerificada.
constexpr int kPassos = 5;
constexpr int kPausaMs = 200;
} // namespace

void TOrvekUpdateUtil::IniciaServico(const std::string& pExe, const std::string& pNomeServico)
{
    // Checked before the service state, so a missing program raises even for a service that is
    // already installed.
    if (!orvek::platform::fileExists(pExe))
        throw std::runtime_error("[IniciaServico]: Arquivo " + pExe + " não exite");

    if (TManipularServicos::StatusServico(pNomeServico) == TStatusServico::mNaoInstalado) {
        (void)TManipularServicos::Servico(TAcao::mInstalar, pNomeServico, pExe, 0, true);
        TManipularServicos::Esperar(kPausaMs);
    }

    TStatusServico status = TStatusServico::mErroDesconhecido;
    bool iniciouNoUltimo = false;
    for (int passo = 1; passo <= kPassos; ++passo) {
        status = TManipularServicos::StatusServico(pNomeServico);
        // The pause comes before the state is tested, so even a running service costs 200 ms. A
        // state other than running or stopped is just waited on and read again.
        TManipularServicos::Esperar(kPausaMs);
        if (status == TStatusServico::mExecutando)
            break;
        if (status == TStatusServico::mParado) {
            (void)TManipularServicos::Servico(TAcao::mIniciar, pNomeServico, pExe, 0, true);
            // The state held now was read before this start, and no further pass will refresh it.
            iniciouNoUltimo = passo == kPassos;
        }
    }
    // A start given in the last pass would otherwise never be read back.
    if (iniciouNoUltimo)
        status = TManipularServicos::StatusServico(pNomeServico);
    if (status != TStatusServico::mExecutando)
        throw std::runtime_error("[IniciaServico]: Não foi possível iniciar o serviço, status atual: " +
                                 NomeStatusServico(status));
}

int32_t TOrvekUpdateUtil::VersaoSemPontos(const std::string& pVersao)
{
    std::string digitos;
    for (const char c : pVersao)
        if (c != '.')
            digitos += c;
    // Nine digits at most keep the value, up to 999999999, inside int32_t and keep std::stol from
    // raising.
    if (digitos.empty() || digitos.size() > 9 || digitos.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<int32_t>(std::stol(digitos));
}

std::string TOrvekUpdateUtil::NomeSistemaUpdater(const std::string& pVersao)
{
    return VersaoSemPontos(pVersao) >= 3000 ? "Orvek_Update13" : "Orvek_Update";
}

orvek::platform::Result<std::vector<std::string>> TOrvekUpdateUtil::PalavrasAtualizador(
    orvek::platform::DateTime pHoje, const std::string& pSistema, const std::string& pVersao,
    const std::string& pNomeServico, const std::string& pExeServico)
{
    // The updater restores word 1 and compares it with its own dd/mm/yyyy text of today.
    const std::vector<std::string> claras = {orvek::platform::dateToStr(pHoje), pSistema, pVersao, pNomeServico,
                                             pExeServico};
    std::vector<std::string> palavras;
    for (const std::string& clara : claras) {
        // The checked form is used because the plain one would turn a key failure into an empty
        // word. An empty input still gives an empty word, so the list keeps its five places.
        auto embaralhada = TOrvekUtil::CriptografiaVerificada("C", clara);
        if (!embaralhada)
            return embaralhada.status();
        palavras.push_back(*embaralhada);
    }
    return palavras;
}
