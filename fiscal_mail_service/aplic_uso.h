// TAplicUso: which of the maker's applications a working folder belongs to,
// where that application's database is and how to reach it, and which folders
// hold copies of the fiscal library.
#pragma once

#include <string>
#include <vector>

#include "foundation/arquivo.h"
#include "foundation/conexao_banco.h"
#include "foundation/enumerado_geral.h"

// Paths are Windows-form text, mapped under ORVEK_ROOT at the file system. A
// relative path (as a point-of-sale without its back-office path produces)
// names no file: it reads as missing.
class TAplicUso {
public:
    // The folder the classification falls back on for an empty working folder.
    static constexpr const char* kPastaPadrao = "C:\\REZ7\\VELTRA\\PROGRAMS";
    // The fiscal library's settings file, read for the database of tmOrvekDLL.
    static constexpr const char* kOrvekDllIni = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini";
    // Its database when the settings name none that is plausible.
    static constexpr const char* kBancoDllPadrao = "C:\\OrvekSistemas\\OrvekFiscal_DLL\\BD\\Transmissoes.db";

    // Classifies PathTrabalho (kPastaPadrao when it is empty): reads the
    // product settings files of its kind, creates the library folders and reads
    // the library files' version, date, size and attributes. A settings file
    // that is missing or unreadable gives its defaults. Raises only when a
    // library file exists but cannot be examined (the file system's message).
    explicit TAplicUso(const std::string& PathTrabalho);
    virtual ~TAplicUso() = default;
    TAplicUso(const TAplicUso&) = delete;
    TAplicUso& operator=(const TAplicUso&) = delete;

    TAppEmUso AppUso() const { return FAppUso; }
    void SetAppUso(TAppEmUso v) { FAppUso = v; }
    // The folder of the library file NomeAppLib: upper case, trailing backslash.
    const std::string& PastaLIB() const { return FPastaLIB; }
    void SetPastaLIB(const std::string& v) { FPastaLIB = v; }
    const std::string& PastaDLL() const { return FPastaDLL; }
    void SetPastaDLL(const std::string& v) { FPastaDLL = v; }
    // The working folder, normalised (upper case, trimmed, trailing backslash).
    const std::string& PastaWork() const { return FPastaWork; }
    // Runs the classification again over this object: fields the new kind
    // does not set keep their values.
    void SetPastaWork(const std::string& pValor);
    const std::string& PastaWorkBase() const { return FPastaWorkBase; }
    void SetPastaWorkBase(const std::string& v) { FPastaWorkBase = v; }
    // The LIB folder under the back-office server folder, or "".
    const std::string& PastaLibRede() const { return FPastaLibRede; }
    void SetPastaLibRede(const std::string& v) { FPastaLibRede = v; }
    TArquivo& NomeAppLib() { return FNomeAppLib; }
    TArquivo& NomeAppWork() { return FNomeAppWork; }
    TConexaoBanco& DadosConexao() { return FDadosConexao; }
    const TConexaoBanco& DadosConexao() const { return FDadosConexao; }
    // Held for the connection, which fills it.
    std::vector<std::string>& MsgErros() { return FMsgErros; }
    // Why SERVIDOR.INI's [PGSQL] User or Password (the back-office kind; the
    // Password alone for the point of sale) did not restore to a legible
    // text under the scrambler key, one message each naming the file, section
    // and key (TOrvekUtil::RestaurarConferido); such a value is held as "".
    // Empty when both restored or were not read. Set by each classification.
    std::vector<std::string> ErrosRestauracao() const;

    // Fills the version, date, size and attributes of the two file records
    // from the files they name. A missing file (or one without version
    // information) has version 0. Raises as the constructor says.
    void ConsultarAtributos_Arquivo();

private:
    void PassosRetaguarda();
    void PassosPDV();
    void PassosFinais();
    // The readers stop at their first error; what they stored stays.
    void LerBancoDLL();
    void LerServidorIni(bool pRetaguarda);
    // [PGSQL] pChave of SERVIDOR.INI restored and checked; "" with the reason
    // in pErro when it does not restore (pErro cleared otherwise).
    std::string Restaurar(const std::string& pChave, std::string& pErro);
    void LerVersaoBD();
    void LerMertech();
    void LerRetaguardaPDV();

    TAppEmUso FAppUso = TAppEmUso::tmVeltra;
    std::string FPastaLIB;
    std::string FPastaDLL;
    std::string FPastaWork;
    TArquivo FNomeAppLib;
    TArquivo FNomeAppWork;
    TConexaoBanco FDadosConexao;
    std::string FPastaLibRede;
    std::vector<std::string> FMsgErros;
    std::string FErroUser;
    std::string FErroPassword;
    std::string FPastaWorkBase;
};
