// Install and start of a service: see orvek_update_util.h.
#include "foundation/orvek_update_util.h"

#include <stdexcept>

#include "foundation/manipular_servicos.h"
#include "platform/win_path.h"

namespace {
constexpr int kPassos = 5;
constexpr int kPausaMs = 200;
} // namespace

void TOrvekUpdateUtil::IniciaServico(const std::string& pExe, const std::string& pNomeServico)
{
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
        TManipularServicos::Esperar(kPausaMs);
        if (status == TStatusServico::mExecutando)
            break;
        if (status == TStatusServico::mParado) {
            (void)TManipularServicos::Servico(TAcao::mIniciar, pNomeServico, pExe, 0, true);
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
