// TFrmAtualizadorAutomatico: the self-update's progress form. It asks the
// version-check API, without a log-in, where the newest archive of the
// updater lies, and downloads it with the progress shown on an IJanelaProgresso.
#pragma once

#include <cstdint>
#include <string>

#include "updater/janela_progresso.h"

class TFrmAtualizadorAutomatico {
public:
    // Sent with the download, as the form's HTTP client always sent them.
    static constexpr const char* kAgenteUsuario = "Mozilla/3.0 (compatible; Indy Library)";
    static constexpr const char* kAceita = "text/html;q=0.9,*/*;q=0.8";
    static constexpr const char* kTitulo = "Atualização automática";

    // FormCreate: pPrograma is the running program's full path (Windows-form
    // or native); sNomeArquivoZip starts as its folder + its name + ".zip".
    // pJanela must outlive the form. No IO.
    TFrmAtualizadorAutomatico(IJanelaProgresso& pJanela, const std::string& pPrograma);

    // True when the version-check API names an archive for this system and
    // version that is not the version given (an answer that lists
    // aVersaoSistema, compared by its four numbers, is no update). False without a network interface. The name
    // asked gets "13" for a version of 3000 or more (dots removed), and the
    // back-office systems' "6" rule below that. aMostrarAviso changes nothing.
    // Never raises. Blocks for one HTTP request.
    bool ExisteAtualizacaoEUsuarioQuerAtualizar(const std::string& aNomeSistema, const std::string& aVersaoSistema,
                                                bool aMostrarAviso);

    // The version query itself: VersaoSistema/Versao(aNomeSistema,
    // aVersaoSistema, "") at [ApiVersao] Url with no log-in and no bearer
    // token; keeps the last element's CaminhoFTP, nomeExe and Versao. False
    // for an empty answer, the running version (same four numbers), a nomeExe
    // that is not a plain file name, or any error; an error (the API not
    // reached, an answer that is no version list, a missing setting) is then
    // in ErroConsulta. Never raises.
    bool ObterConfiguracoesFTP(const std::string& aNomeSistema, const std::string& aVersaoSistema);

    // The address of the archive: CaminhoFTP with "/orveksistemas1/Web/ftp/"
    // replaced by the download base + "ftp/", the base put in front when it
    // has no scheme (http:// or https://, any case), then nomeExe. Raises
    // std::runtime_error when the download base setting is missing or wrong.
    std::string EnderecoArquivo() const;

    // Downloads the archive into sNomeArquivoZip (an older file of that name
    // is deleted first), showing the progress; when [Seguranca] ChavePublica
    // is set, also its ".sig" beside it. True only when the whole file arrived
    // without a cancel. On an error shows "Não foi possível baixar a
    // atualização: " + the reason and returns False (ErroDownload then holds
    // the reason; a cancel leaves it empty). Never raises. Blocks.
    bool BaixarAtualizacao();

    // The version the last successful ObterConfiguracoesFTP listed, as sent.
    const std::string& VersaoListada() const { return VersaoAPI; }
    // Why the last BaixarAtualizacao failed; "" after a success or a cancel.
    const std::string& ErroDownload() const { return FErro; }
    // Why the last version query failed; "" when it was answered (an update
    // or none).
    const std::string& ErroConsulta() const { return FErroConsulta; }

    // Not called in the kit. With a network interface: asks for aNomeSistema
    // (the back-office systems' "6" rule below version 3000, the settings
    // folder and "Base0001\BD_DEF.dat" joined without a backslash between;
    // no "13" rule) and version aVersaoSistema as ObterConfiguracoesFTP does;
    // when it names an archive, shows the form modally and returns whether
    // its Tag is 1, which nothing in the kit sets. Errors give False; never
    // raises. Blocks for the request and while the form is shown.
    bool AtualizacaoAutomatica(const std::string& aNomeSistema, const std::string& aVersaoSistema);

    // FormShow / FormClose of the window.
    void FormShow();
    void FormClose();

    // "Recebendo nova atualização <p>% | Baixado <FormatarMB>" for pRecebido
    // of pTotal bytes; the percentage is truncated, 0 for an unknown (0) size,
    // and never over 100. Does no IO.
    static std::string TextoProgresso(int64_t pRecebido, int64_t pTotal);
    // The byte count in units of 1,048,576, three decimals with ",", and the
    // form's own " KBs" after it ("1,500 KBs" for 1,572,864). Does no IO.
    static std::string FormatarMB(int64_t pBytes);

    std::string sNomeArquivoZip;

private:
    // The Work handlers of the transfer; false asks to cancel it.
    bool AoProgredir(int64_t pTotal, int64_t pRecebido);
    void AoTerminar();

    IJanelaProgresso& FJanela;
    std::string CaminhoArquivo;
    std::string NomeExecutavelAPI;
    std::string VersaoAPI;
    std::string FErro;
    std::string FErroConsulta;
    std::string sExtZip;
    std::string sArquivo;
    std::string sCaminhoExe;
    bool FBaixado = false;
    bool FCancelado = false;
    int64_t FMaximo = 0;
    int FUltimoPercentual = -1;
};
