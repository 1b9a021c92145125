// uOrvek_UpdateClasses: TOrvek_UpdateClasses, the fiscal mail queue service's
// own reader of seven keys of the kit's shared settings file Orvek_Update.ini.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

class TOrvek_UpdateClasses {
public:
    static constexpr const char* kPathWorkPadrao = "C:\\REZ7\\VELTRA\\PROGRAMS";

    // The file is the shared C:\ORVEKSISTEMAS\Orvek_Update\Orvek_Update.ini;
    // TempoCheckEmail starts at 5, everything else empty, 0 or the zero date.
    TOrvek_UpdateClasses();
    virtual ~TOrvek_UpdateClasses() = default;

    // Writes the file with the object's values first when it does not exist
    // (False, nothing read, when that fails), then reads the seven keys with
    // their defaults and no range checks; an empty [Path] Work reads as
    // kPathWorkPadrao. An existing file is only read. True when it completed;
    // any error gives False with no message. Never raises.
    bool LerIni();
    // Corrects the fields (Tempo 0 -> 30, empty LogTudo -> "S", TempoLimite
    // outside 1..24 -> 2, TempoCheckEmail <= 0 -> 5), then writes the seven
    // keys; other keys of the file stay. True when every key was written;
    // False otherwise, with no message. Never raises.
    bool GravarIni();

    int32_t Tempo() const { return FTempo; }
    void Tempo(int32_t pValor) { FTempo = pValor; }
    int32_t TempoLimite() const { return FTempoLimite; }
    void TempoLimite(int32_t pValor) { FTempoLimite = pValor; }
    int32_t TempoCheckEmail() const { return FTempoCheckEmail; }
    void TempoCheckEmail(int32_t pValor) { FTempoCheckEmail = pValor; }
    const std::string& LogTudo() const { return FLogTudo; }
    void LogTudo(const std::string& pValor) { FLogTudo = pValor; }
    const std::string& PathWork() const { return FPathWork; }
    // A path holding "PDVORVEK" (upper case, exactly) is also stored as PathPDV.
    void PathWork(const std::string& pValor);
    const std::string& PathPDV() const { return FPathPDV; }
    void PathPDV(const std::string& pValor) { FPathPDV = pValor; }
    orvek::platform::DateTime DtEstacao() const { return FDtEstacao; }
    void DtEstacao(orvek::platform::DateTime pValor) { FDtEstacao = pValor; }

private:
    std::string FArquivoIni;
    int32_t FTempo = 0;
    int32_t FTempoLimite = 0;
    int32_t FTempoCheckEmail = 5;
    std::string FLogTudo;
    std::string FPathWork;
    std::string FPathPDV;
    orvek::platform::DateTime FDtEstacao = 0;
};
