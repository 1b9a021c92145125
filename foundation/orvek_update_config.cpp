// The settings singleton: see orvek_update_config.h.
#include "foundation/orvek_update_config.h"

#include <exception>
#include <stdexcept>

#include "foundation/digitos_verificadores.h"
#include "foundation/orvek_util_criptografia.h"
#include "foundation/orvek_util_ini.h"
#include "platform/ini_file.h"
#include "platform/win_path.h"
#include "platform/text_trim.h"

namespace {

using namespace orvek::platform;

std::unique_ptr<TOrvek_UpdateConfig> gInstancia;

// Trimmed; a non-empty folder gets its final backslash.
std::string normalizarPasta(const std::string& pasta)
{
    std::string t = orvek::platform::trimmed(pasta);
    if (!t.empty() && t.back() != '\\')
        t += '\\';
    return t;
}

} // namespace

TOrvek_UpdateConfig& TOrvek_UpdateConfig::GetInstance()
{
    if (!gInstancia) {
        gInstancia.reset(new TOrvek_UpdateConfig());
        gInstancia->LerIni();
    }
    return *gInstancia;
}

void TOrvek_UpdateConfig::ReleaseInstance() { gInstancia.reset(); }

TOrvek_UpdateConfig::TOrvek_UpdateConfig() : FConfigIni(kConfigIni) {}

std::string TOrvek_UpdateConfig::CNPJ() const { return CNPJConferido().valueOr(std::string()); }

orvek::platform::Result<std::string> TOrvek_UpdateConfig::CNPJConferido() const
{
    return TOrvekUtil::RestaurarConferido(FCNPJ, TOrvekUtil::TValorRestaurado::vrDocumento, FConfigIni, "Geral",
                                          "CNPJ");
}

bool TOrvek_UpdateConfig::SetCNPJ(const std::string& pValor)
{
    if (pValor.empty()) {
        // A stored value that cannot be restored (no usable key, another key)
        // reads as "": saving that "" back would wipe a CNPJ nobody asked to clear.
        auto restaurado = CNPJConferido();
        if (!restaurado || (!FCNPJ.empty() && restaurado->empty())) {
            MsgErro = {"CNPJ não apagado: o valor guardado não pode ser restaurado" +
                       (restaurado ? std::string() : ": " + restaurado.status().message())};
            return false;
        }
        FCNPJ.clear();
        return true;
    }
    if (!TDigitosVerificadores::CNPJouCPF(pValor)) {
        MsgErro = {"CNPJ não gravado: o valor não é um CNPJ/CPF válido"};
        return false;
    }
    auto embaralhado = TOrvekUtil::CriptografiaVerificada("C", pValor);
    if (!embaralhado) {
        MsgErro = {"CNPJ não gravado: " + embaralhado.status().message()};
        return false;
    }
    FCNPJ = *embaralhado;
    return true;
}

bool TOrvek_UpdateConfig::LerIni()
{
    try {
        if (!fileExists(FConfigIni) && !GravarIni())
            return false;

        FTempo = TOrvekUtil::LerIntegerIni(FConfigIni, "Tempo", "Minutos", 30);
        FPathVeltra = normalizarPasta(TOrvekUtil::LerStringIni(FConfigIni, "Pasta", "Veltra", ""));
        FPathPDV = normalizarPasta(TOrvekUtil::LerStringIni(FConfigIni, "Pasta", "PDVORVEK", ""));
        const std::string data = TOrvekUtil::LerStringIni(FConfigIni, "Estacao", "Data", "");
        if (auto dia = tryStrToDate(data))
            FDtEstacao = *dia;
        FOrigem = TOrvekUtil::LerIntegerIni(FConfigIni, "Geral", "Origem", FOrigem);
        FBanco = TOrvekUtil::LerIntegerIni(FConfigIni, "Geral", "Banco", FBanco);
        FCNPJ = TOrvekUtil::LerStringIni(FConfigIni, "Geral", "CNPJ", "");
        FFalhaPG = TOrvekUtil::LerIntegerIni(FConfigIni, "Geral", "FalhaPG", FFalhaPG);
        FFalhaSQLite = TOrvekUtil::LerIntegerIni(FConfigIni, "Geral", "FalhaSQLite", FFalhaSQLite);

        if (FTempo < 30)
            FTempo = 30;
        if (FTempo > 1440)
            FTempo = 1440;

        if (FPathVeltra.empty() && fileExists("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI"))
            FPathVeltra = "C:\\REZ7\\VELTRA\\";
        if (FPathPDV.empty() && fileExists("C:\\SISTEMAS\\PDVORVEK\\DATA\\PDV.INI"))
            FPathPDV = "C:\\SISTEMAS\\PDVORVEK\\";

        LocalizarServidorIni();
        return true;
    } catch (const std::exception& e) {
        MsgErro = {e.what()};
        return false;
    }
}

void TOrvek_UpdateConfig::LocalizarServidorIni()
{
    if (!FPathVeltra.empty() && fileExists(FPathVeltra + "PROGRAMS\\SERVIDOR.INI")) {
        FServidorIni = FPathVeltra + "PROGRAMS\\SERVIDOR.INI";
        FPastaAtualiza = normalizarPasta(TOrvekUtil::LerStringIni(FServidorIni, "Servidor", "Path", "")) + "UPDATEPACK\\";
        return;
    }
    if (orvek::platform::trimmed(FPathPDV).empty() || !fileExists(FPathPDV + "DATA\\PDV.INI"))
        return;
    const std::string retaguarda =
        normalizarPasta(TOrvekUtil::LerStringIni(FPathPDV + "DATA\\PDV.INI", "GERAL", "RETAGUARDA_PATH", ""));
    if (fileExists(retaguarda + "PROGRAMS\\SERVIDOR.INI"))
        FServidorIni = retaguarda + "PROGRAMS\\SERVIDOR.INI";
    FPastaAtualiza = retaguarda + "UPDATEPACK\\";
}

bool TOrvek_UpdateConfig::GravarIni()
{
    try {
        if (FTempo == 0)
            FTempo = 30;
        const auto arquivo = toNativePath(FConfigIni);
        if (!arquivo) {
            MsgErro = {"caminho inválido do arquivo de configuração: " + FConfigIni};
            return false;
        }
        auto gravar = [&](const char* secao, const char* chave, const std::string& valor) {
            Status s = iniWriteString(*arquivo, secao, chave, valor);
            if (!s.ok())
                throw std::runtime_error(s.message());
        };
        auto gravarOuRemover = [&](const char* secao, const char* chave, int32_t valor) {
            if (valor != 0) {
                gravar(secao, chave, std::to_string(valor));
                return;
            }
            Status s = iniDeleteKey(*arquivo, secao, chave);
            if (!s.ok())
                throw std::runtime_error(s.message());
        };
        gravar("Tempo", "Minutos", std::to_string(FTempo));
        gravar("Pasta", "Veltra", FPathVeltra);
        gravar("Pasta", "PDVORVEK", FPathPDV);
        gravar("Estacao", "Data", dateToStr(FDtEstacao));
        gravar("Geral", "Origem", std::to_string(FOrigem));
        gravar("Geral", "Banco", std::to_string(FBanco));
        gravar("Geral", "CNPJ", FCNPJ);
        gravarOuRemover("Geral", "FalhaPG", FFalhaPG);
        gravarOuRemover("Geral", "FalhaSQLite", FFalhaSQLite);
        return true;
    } catch (const std::exception& e) {
        MsgErro = {e.what()};
        return false;
    }
}
