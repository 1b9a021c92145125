// The settings singleton: see orvek_update_config.h.
#include "foundation/orvek_update_config.h"

#include <exception>

#include "foundation/digitos_verificadores.h"
#include "foundation/orvek_util_criptografia.h"
#include "foundation/orvek_util_ini.h"
#include "platform/number_text.h"
#include "platform/ini_file.h"
#include "platform/win_path.h"
#include "platform/text_trim.h"

namespace {

using namespace orvek::platform;

// The nine keys of the file, in the order ChavesIni gives them.
const std::vector<IniKey> kChaves = {
    {"Tempo", "Minutos"}, {"Pasta", "Veltra"}, {"Pasta", "PDVORVEK"}, {"Estacao", "Data"},     {"Geral", "Origem"},
    {"Geral", "Banco"},   {"Geral", "CNPJ"},   {"Geral", "FalhaPG"},  {"Geral", "FalhaSQLite"},
};
enum : size_t { kMinutos, kVeltra, kPDV, kData, kOrigem, kBanco, kCNPJ, kFalhaPG, kFalhaSQLite };

// Holds the single settings object and moves its fields between memory and the INI file. The first
// GetInstance creates it and loads the file; LerIni writes a missing file through GravarIni, reads
// the keys, applies limits and fallback folders, and then derives the back-office paths from those
// folders. Setters change memory alone, so a change lasts beyond the object only after GravarIni.
// Failures come back as false, with the reason replacing the contents of MsgErro.
std::unique_ptr<TOrvek_UpdateConfig> gInstancia;

// Trimmed; a non-empty folder gets its final backslash.
std::string normalizarPasta(const std::string& pasta)
{
    // An empty folder stays "" and does not become "\", because callers test empty() to decide
    // whether a folder is configured.
    std::string t = orvek::platform::trimmed(pasta);
    if (!t.empty() && t.back() != '\\')
        t += '\\';
    return t;
}

} // namespace

TOrvek_UpdateConfig& TOrvek_UpdateConfig::GetInstance()
{
    // The object is kept even when this load fails; callers then get the held values and can look
    // at MsgErro.
    if (!gInstancia) {
        gInstancia.reset(new TOrvek_UpdateConfig());
        gInstancia->LerIni();
    }
    return *gInstancia;
}

// References obtained from GetInstance dangle after this call. The next GetInstance builds a new
// object from the file, so unsaved changes are lost.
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

        // One read of the file for all nine keys, so what is remembered of it
        // is what the values came from.
        const auto arquivo = toNativePath(FConfigIni);
        std::vector<std::optional<std::string>> lidas(kChaves.size());
        if (arquivo)
            lidas = iniReadValues(*arquivo, kChaves);
        auto texto = [&](size_t i, const std::string& padrao) { return lidas[i].value_or(padrao); };
        auto inteiro = [&](size_t i, int32_t padrao) {
            return lidas[i] ? tryStrToInt(*lidas[i]).value_or(padrao) : padrao;
        };
        FTempo = inteiro(kMinutos, 30);
        FPathVeltra = normalizarPasta(texto(kVeltra, ""));
        FPathPDV = normalizarPasta(texto(kPDV, ""));
        if (auto dia = tryStrToDate(texto(kData, "")))
            FDtEstacao = *dia;
        FOrigem = inteiro(kOrigem, FOrigem);
        FBanco = inteiro(kBanco, FBanco);
        FCNPJ = texto(kCNPJ, "");
        FFalhaPG = inteiro(kFalhaPG, FFalhaPG);
        FFalhaSQLite = inteiro(kFalhaSQLite, FFalhaSQLite);

        if (FTempo < 30)
            FTempo = 30;
        if (FTempo > 1440)
            FTempo = 1440;
        // The folder defaults below are not in the file yet: they reach it
        // with the next save.
        Lembrar(std::move(lidas));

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
    // The back-office folder wins over the point-of-sale one. With Veltra=D:\V and Path=D:\S in
    // its SERVIDOR.INI, the update folder becomes D:\S\UPDATEPACK\, not one under D:\V.
    if (!FPathVeltra.empty() && fileExists(FPathVeltra + "PROGRAMS\\SERVIDOR.INI")) {
        FServidorIni = FPathVeltra + "PROGRAMS\\SERVIDOR.INI";
        FPastaAtualiza = normalizarPasta(TOrvekUtil::LerStringIni(FServidorIni, "Servidor", "Path", "")) + "UPDATEPACK\\";
        return;
    }
    // Leaves both derived paths at their held values when neither route is available.
    if (orvek::platform::trimmed(FPathPDV).empty() || !fileExists(FPathPDV + "DATA\\PDV.INI"))
        return;
    const std::string retaguarda =
        normalizarPasta(TOrvekUtil::LerStringIni(FPathPDV + "DATA\\PDV.INI", "GERAL", "RETAGUARDA_PATH", ""));
    // The update folder is set even if no server INI is found there. An empty RETAGUARDA_PATH
    // yields the relative "UPDATEPACK\".
    if (fileExists(retaguarda + "PROGRAMS\\SERVIDOR.INI"))
        FServidorIni = retaguarda + "PROGRAMS\\SERVIDOR.INI";
    FPastaAtualiza = retaguarda + "UPDATEPACK\\";
}

std::vector<IniEntry> TOrvek_UpdateConfig::ChavesIni() const
{
    auto contador = [](const char* chave, int32_t valor) {
        // A count of 0 is no key at all.
        return valor != 0 ? IniEntry{"Geral", chave, std::to_string(valor)} : IniEntry{"Geral", chave, "", true};
    };
    return {
        {"Tempo", "Minutos", std::to_string(FTempo)},
        {"Pasta", "Veltra", FPathVeltra},
        {"Pasta", "PDVORVEK", FPathPDV},
        {"Estacao", "Data", dateToStr(FDtEstacao)},
        {"Geral", "Origem", std::to_string(FOrigem)},
        {"Geral", "Banco", std::to_string(FBanco)},
        {"Geral", "CNPJ", FCNPJ},
        contador("FalhaPG", FFalhaPG),
        contador("FalhaSQLite", FFalhaSQLite),
    };
}

void TOrvek_UpdateConfig::Lembrar(std::vector<std::optional<std::string>> pLidas)
{
    FTextosLidos = std::move(pLidas);
    FChavesLidas = ChavesIni();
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
        // The update service saves its stamps and counters at the end of a
        // cycle that may have begun before the technician saved a new CNPJ,
        // folder or interval: what it merely read must not go back over them.
        const std::vector<IniEntry> chaves = ChavesIni();
        std::vector<std::optional<std::string>> textos = FTextosLidos;
        std::vector<bool> gravada(chaves.size(), true);
        auto decidir = [&](const IniCurrent& atual) {
            const bool conhecido = atual.exists && FTextosLidos.size() == chaves.size();
            std::vector<IniEntry> gravar;
            for (size_t i = 0; i < chaves.size(); ++i) {
                const bool mudouAqui = !conhecido || chaves[i].value != FChavesLidas[i].value ||
                                       chaves[i].remove != FChavesLidas[i].remove;
                const bool mudouLa = conhecido && atual.values[i] != FTextosLidos[i];
                gravada[i] = mudouAqui || !mudouLa;
                if (gravada[i])
                    gravar.push_back(chaves[i]);
            }
            return gravar;
        };
        const Status s = iniUpdateStrings(*arquivo, kChaves, decidir, IniFileMode::kPrivate);
        if (!s.ok()) {
            MsgErro = {s.message()};
            return false;
        }
        // A key left to the other program stays remembered as read, so a
        // later save still leaves it alone.
        textos.resize(chaves.size());
        std::vector<IniEntry> lidas = FChavesLidas;
        lidas.resize(chaves.size());
        for (size_t i = 0; i < chaves.size(); ++i) {
            if (!gravada[i])
                continue;
            textos[i] = chaves[i].remove ? std::nullopt : std::optional<std::string>(chaves[i].value);
            lidas[i] = chaves[i];
        }
        FTextosLidos = std::move(textos);
        FChavesLidas = std::move(lidas);
        return true;
    } catch (const std::exception& e) {
        MsgErro = {e.what()};
        return false;
    }
}
