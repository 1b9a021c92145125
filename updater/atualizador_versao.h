// TAtualizadorVersao: the updater's self-update. It downloads the kit's newest
// archive with the progress form, unpacks it beside the kit's files, checks
// that it carries the listed version of the updater, stops the named service, swaps the new files in with ".old" backups (all put back on
// any failure), starts the service again and restarts the updater through
// the script Atualiza.bat.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "updater/janela_progresso.h"

class TAtualizadorVersao {
public:
    static constexpr const char* kScriptReinicio = "Atualiza.bat";

    // The self-update's journal, its unpack folder and the listed version it
    // refused, all in the program's folder.
    static constexpr const char* kDiario = "Atualiza.diario";
    static constexpr const char* kPastaConteudo = ".Atualiza.conteudo";
    static constexpr const char* kVersaoRecusada = "Atualiza.recusada";

    // The self-update of the program NomeEXEApp (its full path; ".exe" is
    // appended when the text does not hold it). First puts right a self-update
    // that a kill interrupted (RecuperarTrocaInterrompida). Then asks for the
    // version that the program's version resource names (lines 1 and 2); a
    // listed version that an earlier run refused is no update. Downloads the
    // archive as NomeZipBaixar (a plain file name) into a private temporary
    // folder (removed at the end), checks its signature where a public key is
    // set, unpacks it into kPastaConteudo beside the program (removed at the
    // end), and refuses it when it does not carry the program (same file name,
    // any case) in the listed version (compared by its four numbers): that
    // listed version is then remembered in kVersaoRecusada and never fetched
    // again. Records that service NomeServico ("" for none) runs, when it does,
    // in the kit update's record (TRegistroServicoAtualizacao, beside the
    // journal; nothing is stopped when it cannot be written), stops it (when
    // it still runs after 20 reads 500 ms apart nothing is swapped), swaps
    // every file of the archive into the program's folder through the journal kDiario (each
    // replaced file kept as its name with ".old" for extension; NomeEXEServico,
    // the service program's name without extension, is among them when the
    // archive carries it), restarts the service when this call stopped it
    // (TAtualizadorAutomatico::RetomarServico, which clears the record once it
    // runs), and writes and starts Atualiza.bat.
    // True when the files were swapped and the restart script started: the
    // caller must then end. False when there is no update or the files are as
    // before the call. Every failure (recovery, download, signature, unpack,
    // version, service stop, swap, restart script) is logged with mail and
    // sets *pFalhou (when given; false otherwise); a cancelled download is no
    // failure. Avisar is passed to the form. Never raises. Blocks for the
    // download, the service waits and the swap.
    static bool AtualizarVersao(const std::string& NomeEXEApp, const std::string& NomeEXEServico,
                                const std::string& NomeServico, const std::string& NomeZipBaixar, bool Avisar,
                                bool* pFalhou = nullptr);

    // Finishes or undoes the self-update whose journal kDiario a kill left in
    // the folder pPasta, then starts a service the record of pPasta names as
    // running (TAtualizadorAutomatico::RetomarServico: a kill between the
    // service's stop and its restart), then deletes its unpack folder
    // kPastaConteudo. "" when nothing was left or all was put right; otherwise the error (the
    // journal stays for the next call). Never raises.
    static std::string RecuperarTrocaInterrompida(const std::string& pPasta);

    // Writes the restart script Atualiza.bat beside pPrograma (three LF lines
    // of POSIX shell: wait a second, start pPrograma without arguments, end;
    // the native path single-quoted) and starts it without waiting. Looks for
    // the script up to 10 times, 1 s apart. True only when it started.
    static bool ReiniciarApplicativoDelphi(const std::string& pPrograma);

    // The text of the restart script for the native path pPrograma. No IO.
    static std::string TextoScriptReinicio(const std::string& pPrograma);

    // Sets the flag of AbrirArquivoHelp to whether Atualiza.bat lies in the
    // running program's folder. Reads the folder.
    static void VerificaNovaAtualizacao();
    // Only while that flag is set and the file program folder + NomeArquivo
    // exists: opens it with the desktop's viewer (the opener of
    // abridor_ajuda.h), at page NumeroPagina where the file kind takes a page
    // (PDF). Nothing in the kit calls either routine. Never raises.
    static void AbrirArquivoHelp(const std::string& NomeArquivo, int NumeroPagina);

    // Replaces the progress form's maker (an empty function restores the
    // default, the headless text form); returns the previous one.
    using TFabricaJanela = std::function<std::unique_ptr<IJanelaProgresso>()>;
    static TFabricaJanela DefinirFabricaJanela(TFabricaJanela pFabrica);
};
