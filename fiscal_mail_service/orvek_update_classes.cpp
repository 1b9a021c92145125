// uOrvek_UpdateClasses: see orvek_update_classes.h.
#include "fiscal_mail_service/orvek_update_classes.h"

#include <exception>
#include <vector>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_ini.h"
#include "platform/ini_file.h"
#include "platform/win_path.h"

TOrvek_UpdateClasses::TOrvek_UpdateClasses() : FArquivoIni(TOrvek_UpdateConfig::kConfigIni) {}

void TOrvek_UpdateClasses::PathWork(const std::string& pValor)
{
    FPathWork = pValor;
    // A later path without the marker leaves FPathPDV as it was, so the two can come from
    // different calls.
    if (pValor.find("PDVORVEK") != std::string::npos)
        FPathPDV = pValor;
}

bool TOrvek_UpdateClasses::GravarIni()
{
    // Only an exact 0 is replaced here; a negative Tempo is written as it stands, unlike
    // TempoCheckEmail below.
    if (FTempo == 0)
        FTempo = 30;
    if (FLogTudo.empty())
        FLogTudo = "S";
    // Both ends are valid: 1 and 24 stay, while 0 and 25 become 2.
    if (FTempoLimite < 1 || FTempoLimite > 24)
        FTempoLimite = 2;
    if (FTempoCheckEmail <= 0)
        FTempoCheckEmail = 5;
    // The corrections above are made in the object itself and remain there even when the write
    // fails.
    try {
        const auto arquivo = orvek::platform::toNativePath(FArquivoIni);
        if (!arquivo)
            return false;
        // One rewrite: all seven keys or none. Private: the same file holds
        // the kit's scrambled CNPJ.
        const std::vector<orvek::platform::IniEntry> chaves = {
            {"Tempo", "Minutos", std::to_string(FTempo)},
            {"Tempo", "Limite", std::to_string(FTempoLimite)},
            {"Tempo", "Email", std::to_string(FTempoCheckEmail)},
            {"LogTudo", "Opcao", FLogTudo},
            {"Path", "Work", FPathWork},
            {"Path", "PDVORVEK", FPathPDV},
            {"Estacao", "Data", orvek::platform::dateToStr(FDtEstacao)},
        };
        if (!orvek::platform::iniWriteStrings(*arquivo, chaves, orvek::platform::IniFileMode::kPrivate).ok())
            return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TOrvek_UpdateClasses::LerIni()
{
    try {
        // A missing file is created from the held values and then read back. A new object thus
        // ends with Tempo 30, TempoLimite 2, TempoCheckEmail 5 and LogTudo S.
        if (!orvek::platform::fileExists(FArquivoIni) && !GravarIni())
            return false;
        using TOrvekUtil::LerIntegerIni;
        using TOrvekUtil::LerStringIni;
        // Fields are assigned one at a time, so an exception further down returns False with the
        // earlier ones already replaced.
        FTempo = LerIntegerIni(FArquivoIni, "Tempo", "Minutos", 30);
        FTempoLimite = LerIntegerIni(FArquivoIni, "Tempo", "Limite", 2);
        FTempoCheckEmail = LerIntegerIni(FArquivoIni, "Tempo", "Email", 5);
        // The default is the value held, so a missing key keeps it, whereas a missing PDVORVEK key
        // clears FPathPDV.
        FLogTudo = LerStringIni(FArquivoIni, "LogTudo", "Opcao", FLogTudo);
        // Assigned directly and not through the PathWork setter, so a Work path holding PDVORVEK
        // does not touch FPathPDV.
        FPathWork = LerStringIni(FArquivoIni, "Path", "Work", kPathWorkPadrao);
        FPathPDV = LerStringIni(FArquivoIni, "Path", "PDVORVEK", "");
        // A date that does not convert keeps the value held, as the profile
        // routines' date reader does.
        const std::string data = LerStringIni(FArquivoIni, "Estacao", "Data", "");
        if (auto dia = orvek::platform::tryStrToDate(data))
            FDtEstacao = *dia;
        // GravarIni writes Work empty when PathWork was never set; this turns that into the
        // default path.
        if (FPathWork.empty())
            FPathWork = kPathWorkPadrao;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
