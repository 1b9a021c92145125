// The updater hand-over stage: see atualizar_versao_app.h.
#include "update_service/atualizar_versao_app.h"

#include <exception>
#include <stdexcept>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_update_util.h"
#include "update_service/orvek_sistemas_update_service.h"

// Puts the cheap local tests first: the time gate, then the updater's file and process, and only
// then the version query and the launch. The clock, file, process, query and launch calls go
// through FDep. RelatarStatus receives only the mail flag, so LocalProc and MsgErro must be filled
// in the shared settings object before it is called.
TAtualizarVersaoAPP::TAtualizarVersaoAPP(Dependencias pDependencias) : FDep(std::move(pDependencias)) {}

void TAtualizarVersaoAPP::AtualizarVersaoAPP()
{
    const orvek::platform::DateTime agora = FDep.Agora();
    if (agora < FDtUpdate + kIntervaloMinutos / (24.0 * 60.0))
        return;
    // Set before every test, so a check that ends in any way waits 240 minutes.
    FDtUpdate = agora;

    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    try {
        if (!FDep.ArquivoExiste(kUpdaterExe) || FDep.ProcessoExiste(kUpdaterExe))
            return;
        const std::string versao = FDep.VersaoPropria();
        const std::string sistema = TOrvekUpdateUtil::NomeSistemaUpdater(versao);
        if (!FDep.ExisteAtualizacao(sistema, versao))
            return;

        auto palavras = TOrvekUpdateUtil::PalavrasAtualizador(agora, sistema, versao,
                                                              TOrvekSistemasUpdateService::kNomeServico, kServicoExe);
        if (!palavras)
            throw std::runtime_error(palavras.status().message());

        const std::string erro = FDep.IniciarDesanexado(kUpdaterExe, *palavras, kPastaKit);
        if (!erro.empty()) {
            config.SetLocalProc("[AtualizarVersaoAPP] " + config.LocalProc());
            config.MsgErro = {"Não foi possível iniciar " + std::string(kUpdaterExe) + ": " + erro};
            FDep.RelatarStatus(false);
        }
    } catch (const std::exception& e) {
        config.SetLocalProc("[AtualizarVersaoAPP][ERRO] " + config.LocalProc());
        config.MsgErro = {e.what()};
        FDep.RelatarStatus(true);
    }
}
