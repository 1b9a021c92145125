// TAtualizaVeltraPDV: brings the point-of-sale program or the back-office
// program to the version that the update API names for this customer.
#pragma once

#include <functional>
#include <string>

#include "platform/date_time.h"

// One instance per call. It reads the installed executable's version and file
// date, logs in to the update API ([ApiAtualizacao] Url, Usuario, Senha), asks
// for the download path of the current package, takes the ZIP from the shared
// package folder (point of sale only) or downloads it ([Download] Url for
// relative paths), unpacks it into a private folder below the temporary folder
// and copies every top-level file over the executable's folder, keeping each
// replaced file as its ".old" backup.
//
// Safety rules on top of that: the package's file name (from the download
// path) and every file name in it must be one plain name, otherwise the
// product is refused before anything is copied; with [Seguranca] ChavePublica
// set, a ZIP is installed only when its detached signature (<zip>.sig, fetched
// beside it and cached with it) verifies; the files are staged beside their
// targets and swapped in through a journal on disk (TCopiaPorTroca, one per
// product), so a copy that fails in the middle puts back every file of that
// run before the error is raised, and a run killed in the middle is finished
// or undone when the product's stage next runs, before anything else; a
// cached package that does not unpack is dropped and downloaded again.
//
// Failures cross as the cycle expects: False for "nothing to install" (no
// folder or executable, failed log-in, no answer, empty download path);
// std::runtime_error with a message for everything the stage must report.
// Blocks for the API calls, the download and the copies. Secrets (the API
// password, the token) never appear in a message or log line.
class TAtualizaVeltraPDV {
public:
    static constexpr const char* kProdutoPDV = "PDVORVEK";
    static constexpr const char* kProdutoVeltra = "VELTRA";
    // The base folder the kit passes to TVeltraUtil::PastaServer.
    static constexpr const char* kPastaBaseVeltra = "C:\\REZ7\\VELTRA\\";

    // Where lines that are logged but not raised go (a failed log-in, a cached
    // package refused, a package folder that could not be refreshed).
    using TRegistroLog = std::function<void(const std::string&)>;

    // Logs to the application log (TRoboLog, no mail).
    TAtualizaVeltraPDV();
    explicit TAtualizaVeltraPDV(TRegistroLog pRegistrarLog);

    // Stage "Atualiza PDV". On entry pArquivo is the point-of-sale folder
    // (ending in a backslash); on return, when it was not empty, the full path
    // of its "PROGRAMS\PDV.exe". pVersao and pData become the version and file
    // date of that executable as found before the update. pPathAtualiza is the
    // package cache (the shared package folder + "PDVORVEK\"). True when at
    // least one file was copied: the caller then records the installation row
    // with "PDVORVEK", pArquivo, pVersao and pData. Raises "Informe o CNPJ
    // para atualizar" for a blank pCNPJ, and the errors of the download, unpack
    // and copy (see the class comment).
    bool AtualizarPDV(const std::string& pCNPJ, const std::string& pPathAtualiza, std::string& pArquivo,
                      std::string& pVersao, orvek::platform::DateTime& pData);

    // Stage "Atualiza Veltra", update origin Internet (Origem 0). The incoming
    // pArquivo is ignored; on return it is the back-office executable, the
    // server folder of TVeltraUtil::PastaServer + "ATUALIZA\VELTRA.exe". No
    // package cache. Otherwise as AtualizarPDV (the row's word is "VELTRA").
    bool AtualizarVeltra(const std::string& pCNPJ, std::string& pArquivo, std::string& pVersao,
                         orvek::platform::DateTime& pData);

    // Stage "Atualiza Veltra", update origin local network (Origem not 0):
    // when ExeVeltraServidor() exists, reads its version and file date into
    // pVersao and pData and gives True; otherwise leaves both and gives False.
    // Downloads and records nothing. Raises only on an unexpected failure.
    static bool LerVersaoVeltraServidor(std::string& pVersao, orvek::platform::DateTime& pData);

    // The back-office executable: PastaServer("C:\REZ7\VELTRA\", tmVeltra) +
    // "ATUALIZA\VELTRA.exe". Reads SERVIDOR.INI.
    static std::string ExeVeltraServidor();

    // The work folder: the temporary folder + "Orvek_Update\".
    static std::string PastaTrabalho();

private:
    // The download path the API names for the product ("" for nothing to
    // install or a failed log-in, which is logged). Raises for errors of the
    // Dados call and for a missing deployment setting.
    std::string buscarVersaoAPI(const std::string& pCNPJ, const std::string& pProduto, const std::string& pVersao,
                                orvek::platform::DateTime pData);
    // Fetches (cache C or download U), unpacks and copies over the folder of E.
    bool baixarAtualizar(const std::string& E, const std::string& U, const std::string& C);
    // Downloads U (relative to [Download] Url unless it holds ":/") into T.
    bool baixarArquivo(const std::string& U, const std::string& T);
    // The common road of both products after the executable is known.
    bool Atualizar(const std::string& pCNPJ, const std::string& pProduto, const std::string& pExe,
                   const std::string& pCache, std::string& pVersao, orvek::platform::DateTime& pData);

    TRegistroLog FRegistrarLog;
    std::string FDiario; // the journal of the product being updated
};
