// The updater hand-over stage: see atualizar_versao_app.h.
#include "update_service/atualizar_versao_app.h"

#include <exception>
#include <stdexcept>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "update_service/orvek_sistemas_update_service.h"

TAtualizarVersaoAPP::TAtualizarVersaoAPP(Dependencias pDependencias) : FDep(std::move(pDependencias)) {}

std::string TAtualizarVersaoAPP::NomeSistema(const std::string& pVersao)
{
    std::string digitos;
    for (char c : pVersao)
        if (c != '.')
            digitos += c;
    long numero = 0;
    bool valido = !digitos.empty() && digitos.size() <= 9;
    for (char c : digitos)
        valido = valido && c >= '0' && c <= '9';
    if (valido)
        numero = std::stol(digitos);
    return numero >= 3000 ? "Orvek_Update13" : "Orvek_Update";
}

void TAtualizarVersaoAPP::AtualizarVersaoAPP()
{
    const orvek::platform::DateTime agora = FDep.Agora();
    if (agora < FDtUpdate + kIntervaloMinutos / (24.0 * 60.0))
        return;
    // Set before every test, so a check that ends in any way waits 240 minutes.
    FDtUpdate = agora;

    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    try {
        if (!FDep.ArquivoExiste(kUpdaterExe) || FDep.ProcessoExiste(kUpdaterProcesso))
            return;
        const std::string versao = FDep.VersaoPropria();
        const std::string sistema = NomeSistema(versao);
        if (!FDep.ExisteAtualizacao(sistema, versao))
            return;

        // The updater restores word 1 and compares it with its own dd/mm/yyyy text of today.
        const std::vector<std::string> claras = {orvek::platform::dateToStr(agora), sistema, versao,
                                                 TOrvekSistemasUpdateService::kNomeServico,
                                                 kServicoExe};
        std::vector<std::string> palavras;
        for (const std::string& clara : claras) {
            auto embaralhada = TOrvekUtil::CriptografiaVerificada("C", clara);
            if (!embaralhada)
                throw std::runtime_error(embaralhada.status().message());
            palavras.push_back(*embaralhada);
        }

        const std::string erro = FDep.IniciarDesanexado(kUpdaterExe, palavras, kPastaKit);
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
