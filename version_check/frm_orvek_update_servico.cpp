// TfrmOrvekUpdateServico: reads the four versions, compares them, logs a mismatch.
#include "version_check/frm_orvek_update_servico.h"

#include <exception>

#include "foundation/robo_log.h"
#include "foundation/versionamento_sistema.h"

std::array<uint32_t, 4> TfrmOrvekUpdateServico::Numeros(const std::string& pVersao)
{
    std::array<uint32_t, 4> numeros{};
    size_t parte = 0;
    size_t digitos = 0;
    for (const char c : pVersao) {
        if (c == '.') {
            // Refuses an empty part, as in "3..0.1", and a fourth dot, which would open a fifth
            // part.
            if (digitos == 0 || ++parte == numeros.size())
                return {};
            digitos = 0;
        } else if (c >= '0' && c <= '9' && digitos < 9) {
            // At most nine digits get here per part, so the largest value, 999999999, fits in 32
            // bits.
            numeros[parte] = numeros[parte] * 10 + static_cast<uint32_t>(c - '0');
            ++digitos;
        } else {
            return {};
        }
    }
    // The last part has no dot after it, so its digits and the count of parts are checked here:
    // "3.0.0" ends with parte at 2 and is refused.
    if (parte != numeros.size() - 1 || digitos == 0)
        return {};
    return numeros;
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

std::string TfrmOrvekUpdateServico::TextoDivergencia(const std::string& pUpdate, const std::string& pConfig,
                                                     const std::string& pService, const std::string& pServico)
{
    return "Erro na validação de versão:\r\n Update(" + NumeroSemPontos(pUpdate) + ") Config(" +
           NumeroSemPontos(pConfig) + ") Service(" + NumeroSemPontos(pService) + ") Servico(" +
           NumeroSemPontos(pServico) + ")";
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
