// TOrvek_UpdatePacote: synchronises this customer's packages from the update
// API into orvekupdate_pacote and the shared package folder, and installs the
// active packages whose installed version is lower.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update_service/api/api_entidades.h"

// One instance per run of the stage "Atualiza Pacotes". It works on the
// settings singleton (TOrvek_UpdateConfig): Origem, PastaAtualiza, PathPDV,
// the CNPJ, the connection Con and the base select texts SqlPacote and
// SqlAtualizacao that the service copied there; the API account and addresses
// are deployment settings ([ApiAtualizacao] Url, Usuario, Senha; [Download] Url).
//
// Shared package folder (PastaAtualiza, ending in a backslash):
//   <descricao>\<ZIP name>            the package, as last downloaded
//   <descricao>\<ZIP name>.sig        its signature (when a public key is set)
//   <descricao>\<descricao, blanks as "_">.ini   [Pacote] Versao of that ZIP
// Work folder: the temporary folder + "Orvek_Update\", with one unpack folder
// <descricao>\ per package being installed (<descricao>_unzip\ when descricao
// is the ZIP's own name).
//
// Safety rules on top of the package rules:
// - descricao, the ZIP name (the part of url after its last "/") and
//   arq_versao must each be one plain name (NomeArquivoSimples); a package
//   that breaks this is refused with a line in MsqErro and nothing of it is
//   downloaded, written or installed. caminho and arq_executar are taken as sent.
// - With [Seguranca] ChavePublica set, a ZIP is kept in the shared folder and
//   installed only when its detached signature (<url>.sig on the download
//   area, cached beside the ZIP) verifies.
// - The files of one installation are copied as a whole, staged beside their
//   targets and swapped in through a journal on disk (TCopiaPorTroca): a copy
//   that fails puts every file of that run back, and an installation that a
//   kill interrupted is finished or undone when the stage next runs, before
//   anything else.
// - arq_executar is started as a program (an argument vector, never through a
//   shell), detached, in caminho.
// - Messages name no password or token; user and password of a download
//   address ("//user:pass@host") are shown as "***".
class TOrvek_UpdatePacote {
public:
    using TPacote = TVersao_Pacote;

    TOrvek_UpdatePacote();
    ~TOrvek_UpdatePacote();
    TOrvek_UpdatePacote(const TOrvek_UpdatePacote&) = delete;
    TOrvek_UpdatePacote& operator=(const TOrvek_UpdatePacote&) = delete;

    // The stage "Atualiza Pacotes" as the update cycle calls it: one instance,
    // AtualizaPacotes, the error lines it collected (empty: none). Whatever the
    // synchronisation raises passes to the caller, which ends the cycle with it.
    static std::vector<std::string> ExecutarEtapa();

    // With Origem 0, synchronises (AtualizaPacotesAPI); then, in every case,
    // installs (AtualizaPacotesLocal). First puts right an installation that
    // a kill interrupted (raises when it cannot). Raises what the synchronisation raises
    // (log-in refused or without token, the list call, a database error): the
    // installation is then skipped. Every other failure is a line in MsqErro.
    // Blocks for the API calls, downloads, copies and database work.
    void AtualizaPacotes();

    // The error lines of the run (a line may hold CR LF inside).
    const std::vector<std::string>& MsqErro() const { return FMsqErro; }

    // ---- routines with no state of their own, public for their callers' tests ----

    // pCaminho upper-cased (ASCII); when the settings' PathPDV, upper-cased, is
    // not empty, not contained in it, and it holds "C:\SISTEMAS\PDVORVEK\", every
    // such occurrence becomes the upper-cased PathPDV.
    static std::string AjustaCaminho(const std::string& pCaminho);

    // The installed version of a package read from the table: the version file
    // caminho + arq_versao, an executable (its file version without the dots,
    // as a whole number) or a ".INI" file ([Pacote] Versao). A missing file, or
    // an executable without a readable version, gives 0 when criar is true and
    // the package's own version otherwise.
    static std::int32_t VersaoInstalada(const TPacote& P);

    // [Pacote] Versao of the INI file pArquivo (Windows-form or native), or
    // pPadrao when the file or key is missing or not a whole number.
    static std::int32_t LerVersaoIni(const std::string& pArquivo, const TPacote& P, std::int32_t pPadrao);
    // Writes P.versao as [Pacote] Versao into pArquivo (created with its folder
    // when missing). Raises std::runtime_error naming the file.
    static void GravarVersaoIni(const std::string& pArquivo, const TPacote& P);
    // PastaAtualiza + descricao + "\" + descricao with blanks as "_" + ".ini".
    static std::string ArquivoIniPacote(const TPacote& P);
    // The text after the last "/" of pUrl (the whole text when there is none).
    static std::string NomeArquivoURL(const std::string& pUrl);
    // The work folder, temporary folder + "Orvek_Update\", created when missing.
    static std::string PastaTemp();
    // pTexto with the user and password of every "scheme://user:pass@" shown as "***".
    static std::string OcultarCredenciais(const std::string& pTexto);
    // The journal of the installations' swaps (TCopiaPorTroca::Diario("Pacotes")).
    static std::string DiarioTroca();

private:
    // Synchronisation.
    void AtualizaPacotesAPI();
    void AtualizaPacoteBD(const TPacote& P);
    std::vector<TPacote> BuscaPacotesAPI();
    bool BaixarPacote(const std::string& U, const std::string& T);
    // Downloads P into the work folder and moves it (ZIP, signature, version
    // file) into the shared folder; false with its lines in MsqErro on failure.
    bool BaixarParaPastaCompartilhada(const TPacote& P, const std::string& F);
    // Whether the ZIP F in the shared folder may be installed under the
    // signature rule (always true without a public key).
    static bool AssinaturaAceita(const std::string& F, std::string* pMensagem = nullptr);

    // Installation.
    void AtualizaPacotesLocal();
    void AtualizaPacoteLocal(const TPacote& P);
    // Starts caminho + arq_executar; a failed start is a line in MsqErro.
    void Executar(const TPacote& P);

    // Table work (orvek_update_pacote_bd.cpp).
    std::optional<TPacote> BuscaPacoteBD(const TPacote& P);
    std::vector<TPacote> BuscaPacotesBD();
    void GravaPacoteBD(const TPacote& P);
    void GravaAtualizacao(const TPacote& P);

    std::vector<std::string> FMsqErro;
};
