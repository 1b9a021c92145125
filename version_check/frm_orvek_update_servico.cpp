// TfrmOrvekUpdateServico: reads the four versions, compares them, logs a mismatch.
#include "version_check/frm_orvek_update_servico.h"

#include <exception>

#include "foundation/robo_log.h"
#include "foundation/versionamento_sistema.h"
#include "platform/text_trim.h"

std::array<uint32_t, 4> TfrmOrvekUpdateServico::Numeros(const std::string& pVersao)
{
    // A file version is read as it stands: blanks around it make it no version.
    if (orvek::platform::trimmedView(pVersao).size() != pVersao.size())
        return {};
    return TVersionamentoSistema::NumerosVersao(pVersao).value_or(std::array<uint32_t, 4>{});
}

// Comparing each text with the first is enough, as equality carries over. An empty list gives True
// without reaching front().
bool TfrmOrvekUpdateServico::VersoesIguais(const std::vector<std::string>& pVersoes)
{
    // Number by number: the dot-less integers the log shows would make
    // 3.0.1.10 and 3.0.11.0 the same version.
    for (const auto& versao : pVersoes)
        if (Numeros(versao) != Numeros(pVersoes.front()))
            return false;
    return true;
}

std::string TfrmOrvekUpdateServico::NumeroSemPontos(const std::string& pVersao)
{
    if (Numeros(pVersao) == std::array<uint32_t, 4>{})
        return "0";
    std::string digitos;
    for (const char c : pVersao)
        if (c != '.' && !(digitos.empty() && c == '0'))
            digitos += c;
    return digitos.empty() ? "0" : digitos;
}

std::string TfrmOrvekUpdateServico::VersaoComPontos(const std::string& pVersao)
{
    const bool versao = orvek::platform::trimmedView(pVersao).size() == pVersao.size() &&
                        TVersionamentoSistema::NumerosVersao(pVersao).has_value();
    return versao ? pVersao : "sem versão";
}

std::string TfrmOrvekUpdateServico::TextoDivergencia(const std::string& pUpdate, const std::string& pConfig,
                                                     const std::string& pService, const std::string& pServico)
{
    // The dot-less numbers can be alike for different versions (3.0.1.10 and
    // 3.0.11.0): the versions as read follow on a line of their own.
    return "Erro na validação de versão:\r\n Update(" + NumeroSemPontos(pUpdate) + ") Config(" +
           NumeroSemPontos(pConfig) + ") Service(" + NumeroSemPontos(pService) + ") Servico(" +
           NumeroSemPontos(pServico) + ")\r\n Versões: Update " + VersaoComPontos(pUpdate) + ", Config " +
           VersaoComPontos(pConfig) + ", Service " + VersaoComPontos(pService) + ", Servico " +
           VersaoComPontos(pServico);
}

int TfrmOrvekUpdateServico::FormCreate()
{
    try {
        const std::string pasta = kPastaKit;
        const std::string update = TVersionamentoSistema::VersaoEXE(pasta + "Orvek_Update.exe");
        const std::string config = TVersionamentoSistema::VersaoEXE(pasta + "OrvekUpdateConfigurador.exe");
        const std::string service = TVersionamentoSistema::VersaoEXE(pasta + "OrvekUpdateService.exe");
        // No other program stands for the fourth value: it is the service's
        // own version again, so the message keeps its four values.
        const std::string& servico = service;
        // Unreadable versions compare as zeros, so a kit with none of the three programs also ends
        // here.
        if (VersoesIguais({update, config, service, servico}))
            return kVersoesIguais;
        TRoboLog::GerarLogErro(TextoDivergencia(update, config, service, servico), TTipoLog::tmEnvioEmail);
        return kVersoesDiferentes;
    } catch (const std::exception& e) {
        TRoboLog::GerarLogErro(std::string("[OrvekUpdateServico][Erro]: ") + e.what(), TTipoLog::tmEnvioEmail);
    } catch (...) {
        TRoboLog::GerarLogErro("[OrvekUpdateServico][Erro]: erro desconhecido", TTipoLog::tmEnvioEmail);
    }
    // Reached only after one of the handlers above has logged the exception.
    return kErro;
}
