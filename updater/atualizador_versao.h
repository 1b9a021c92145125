// TAtualizadorVersao: the updater's self-update. It downloads the kit's newest
// archive with the progress form, unpacks it into a private folder, stops the
// named service, swaps the new files in with ".old" backups (all put back on
// any failure), starts the service again and restarts the updater through
// the script Atualiza.bat.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/manipular_servicos.h"
#include "updater/janela_progresso.h"

class TAtualizadorVersao {
public:
    static constexpr const char* kScriptReinicio = "Atualiza.bat";

    // The self-update of the program NomeEXEApp (its full path; ".exe" is
    // appended when the text does not hold it): asks for the version that the
    // program's version resource names (lines 1 and 2), downloads the archive
    // as NomeZipBaixar (a plain file name) into a private temporary folder
    // (removed at the end), checks its signature where a public key is set,
    // unpacks it, stops service NomeServico ("" for none; when it still runs
    // after 20 reads 500 ms apart nothing is swapped), swaps every file of the
    // archive into the program's folder (each replaced file kept as its name
    // with ".old" for extension; NomeEXEServico, the service program's name
    // without extension, is among them when the archive carries it), restarts
    // the service when this call stopped it, and writes and starts Atualiza.bat.
    // True when the files were swapped and the restart script started: the
    // caller must then end. False when there is no update or the files are as
    // before the call (a failed download, signature, unpack or swap; the last
    // three are logged with mail). Avisar is passed to the form. Never raises.
    // Blocks for the download, the service waits and the swap.
    static bool AtualizarVersao(const std::string& NomeEXEApp, const std::string& NomeEXEServico,
                                const std::string& NomeServico, const std::string& NomeZipBaixar, bool Avisar);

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

private:
    // Starts service pNomeServico when it ran at first (pInicial) and now
    // reads stopped, not installed or unknown (pAtual).
    static void ReiniciarServico(const std::string& pNomeServico, TStatusServico pInicial, TStatusServico pAtual);
};
