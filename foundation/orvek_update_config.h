// TOrvek_UpdateConfig: the process-wide settings object over
// C:\ORVEKSISTEMAS\Orvek_Update\Orvek_Update.ini, with the run-time state of the
// update cycle that several modules share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "platform/result.h"

namespace orvek::platform {
class DatabaseConnection;
}

using TDateTime = orvek::platform::DateTime;

class TOrvek_UpdateConfig {
public:
    static constexpr const char* kConfigIni = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.ini";

    // The one object of the process; the first call creates it and runs LerIni
    // (its result is not looked at). Never fails.
    static TOrvek_UpdateConfig& GetInstance();
    // Frees the object when there is one. Run once at program end.
    static void ReleaseInstance();

    // Reloads every key, applies the defaults and finds the back-office folders.
    // A missing file is first written from the held values. False on failure
    // (the write error is in MsgErro).
    bool LerIni();
    // Writes the nine keys in one rewrite under the file's write lock, but
    // leaves alone a key that another program changed in the file since this
    // object read it, unless this object changed it too: a save never puts
    // back over another program's value what this one merely read. Either
    // every key to write reaches the file or none does (a value the file's
    // code page cannot hold fails the save, naming the key). The file is made
    // private (0600): it holds the scrambled CNPJ. False with the error in
    // MsgErro.
    bool GravarIni();

    const std::string& ConfigIni() const { return FConfigIni; }
    const std::string& ServidorIni() const { return FServidorIni; }
    void SetServidorIni(const std::string& v) { FServidorIni = v; }
    int32_t Tempo() const { return FTempo; }
    void SetTempo(int32_t v) { FTempo = v; }
    const std::string& PathVeltra() const { return FPathVeltra; }
    void SetPathVeltra(const std::string& v) { FPathVeltra = v; }
    const std::string& PathPDV() const { return FPathPDV; }
    void SetPathPDV(const std::string& v) { FPathPDV = v; }
    TDateTime DtEstacao() const { return FDtEstacao; }
    void SetDtEstacao(TDateTime v) { FDtEstacao = v; }
    int32_t Origem() const { return FOrigem; }
    void SetOrigem(int32_t v) { FOrigem = v; }
    int32_t Banco() const { return FBanco; }
    void SetBanco(int32_t v) { FBanco = v; }
    const std::string& LocalProc() const { return FLocalProc; }
    void SetLocalProc(const std::string& v) { FLocalProc = v; }
    const std::string& PastaAtualiza() const { return FPastaAtualiza; }
    void SetPastaAtualiza(const std::string& v) { FPastaAtualiza = v; }
    orvek::platform::DatabaseConnection* Con() const { return FCon; }
    void SetCon(orvek::platform::DatabaseConnection* v) { FCon = v; }
    const std::string& SqlAtualizacao() const { return FSqlAtualizacao; }
    void SetSqlAtualizacao(const std::string& v) { FSqlAtualizacao = v; }
    const std::string& SqlPacote() const { return FSqlPacote; }
    void SetSqlPacote(const std::string& v) { FSqlPacote = v; }
    int32_t FalhaPG() const { return FFalhaPG; }
    void SetFalhaPG(int32_t v) { FFalhaPG = v; }
    int32_t FalhaSQLite() const { return FFalhaSQLite; }
    void SetFalhaSQLite(int32_t v) { FFalhaSQLite = v; }

    // The CNPJ restored from its stored scrambled form ("" stays ""); "" when
    // it cannot be restored or restores to no valid CNPJ/CPF.
    std::string CNPJ() const;
    // The same, or why not: the key is unusable, or the restored text fails
    // the CNPJ/CPF check digits, which means the deployment's scrambler key is
    // not the one the value was stored with (the message names this file,
    // [Geral] CNPJ and the key).
    orvek::platform::Result<std::string> CNPJConferido() const;
    // Stores the value scrambled ("" stays ""). False, with the reason in
    // MsgErro and the stored value unchanged, when it is no valid CNPJ
    // (numeric or alphanumeric) or CPF (exactly 11 characters), when it cannot
    // be scrambled (no usable key, or a character the scramble cannot carry),
    // and for "" when the stored value cannot be restored (CNPJ() then reads
    // "", and a read-then-save must not wipe it).
    bool SetCNPJ(const std::string& pValor);
    // The stored scrambled form, exactly as the file holds it.
    const std::string& CNPJArmazenado() const { return FCNPJ; }

    std::string versao_veltra;
    TDateTime dt_veltra = 0;
    std::string versao_pdv;
    TDateTime dt_pdv = 0;
    std::vector<std::string> MsgErro;

private:
    TOrvek_UpdateConfig();
    TOrvek_UpdateConfig(const TOrvek_UpdateConfig&) = delete;
    TOrvek_UpdateConfig& operator=(const TOrvek_UpdateConfig&) = delete;
    friend struct std::default_delete<TOrvek_UpdateConfig>;
    ~TOrvek_UpdateConfig() = default;

    void LocalizarServidorIni();
    // The nine keys as the held values would write them.
    std::vector<orvek::platform::IniEntry> ChavesIni() const;
    // Remembers what the file held (pLidas) and what the object made of it.
    void Lembrar(std::vector<std::optional<std::string>> pLidas);

    std::string FConfigIni;
    std::string FServidorIni;
    int32_t FTempo = 0;
    std::string FPathVeltra;
    TDateTime FDtEstacao = 0;
    std::string FPathPDV;
    int32_t FOrigem = 0;
    int32_t FBanco = 0;
    std::string FCNPJ;
    std::string FLocalProc;
    std::string FPastaAtualiza;
    orvek::platform::DatabaseConnection* FCon = nullptr;
    std::string FSqlAtualizacao;
    std::string FSqlPacote;
    int32_t FFalhaPG = 0;
    int32_t FFalhaSQLite = 0;
    // Per key, as of the last LerIni or GravarIni: the text the file held
    // (nullopt: no key) and the entry the object's values made of it. Empty
    // before the first.
    std::vector<std::optional<std::string>> FTextosLidos;
    std::vector<orvek::platform::IniEntry> FChavesLidas;
};
