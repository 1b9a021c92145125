// TVeltraUtil: where the back-office and point-of-sale products keep their files
// on a customer computer, and how to read a few of them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/conexao_banco.h"
#include "foundation/enumerado_geral.h"
#include "foundation/log_erros.h"
#include "foundation/tipo_info_cfg.h"
#include "platform/date_time.h"

// Paths are Windows-form text (mapped under ORVEK_ROOT at the file system).
class TVeltraUtil {
public:
    // The back-office server settings file that PastaServer reads.
    static constexpr const char* kServidorIni = "C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI";

    // For tmVeltra: [Servidor] Path of kServidorIni ("" when the file or key is
    // missing) with a backslash appended unless it ends in one, so a missing
    // file or key gives "\". pPastaBase is not consulted (the place is fixed).
    // Any other pApp opens nothing and gives "". Reads the file; never raises.
    static std::string PastaServer(const std::string& pPastaBase, TAppEmUso pApp);

    // The branch configuration file: the folder of pApp ("C:\REZ7\VELTRA\Data0001"
    // for tmVeltra, "C:\SISTEMAS\PDVORVEKData" for tmPDVOrvek, "" otherwise) +
    // "\Cadfil" + the branch with at least two digits + ".Cfg". Raises
    // EConvertError when pFilial is not a decimal integer. No IO.
    static std::string RetornarNomeCadFil(TAppEmUso pApp, const std::string& pFilial);

    // Reads the branch configuration file line by line into the record (line k
    // into field k; lines after the 39th are ignored, missing lines stay empty).
    // UTF-8, CP1252 or UTF-16 with a byte-order mark. Raises std::runtime_error
    // "Arquivo <file> Não Encontrado Lendo CADFILxx.CFG" for a missing file, or
    // the read error followed by " Lendo CADFILxx.CFG".
    static TTipoInfoCFG PegarValoresCadFil(const std::string& pFileCFG);

    // PastaBase not empty: True when the folder PastaBase and the file
    // FileServer both exist; otherwise appends "Validação de Banco Veltra,
    // Arquivo ou Pasta Padrão não encontrada." and gives False. PastaBase
    // empty: appends "Validação de Banco Veltra, Informação de Pasta Padrão não
    // informada." and gives False. LogErros stays the caller's. Never raises.
    static bool ValidarPastaBase(TLogErros& LogErros, const std::string& PastaBase, const std::string& FileServer);

    // True when [GERAL] Versao_BD of PastaBase + "\Base0001\BD_DEF.dat", reduced
    // to its digits, is not less than the digits of MenorBDVersao, compared as
    // texts (so "1010" < "109"). Every reason for False is written, one line
    // each, to PathGravarLog (less a final "\" or "/") + "\ErroValidacaoBanco.txt",
    // replacing it; with no reason no file is written. Never raises.
    static bool ValidarVersaoBancoVeltra(const std::string& PastaBase, const std::string& MenorBDVersao,
                                         const std::string& PathGravarLog);

    // Fills Host, Banco, User, Password (the last two restored with the
    // scrambler) and Porta (default 5432) of Conexao from [PGSQL] of PastaBase +
    // "\Programs\Servidor.ini"; other fields are not touched. False (Conexao
    // untouched) for an empty base, a missing folder or file, a user or
    // password that restores to no legible text (another scrambler key), or
    // any error.
    static bool ValidarConexaoVeltra(TConexaoBanco& Conexao, const std::string& PastaBase);

    // The folder of the fiscal text files, e.g. for branch 1, NFe, tmAutorizada,
    // March 2024, series 1: "C:\REZ7\VELTRA\Texto\0001_01_NFe_Autorizada\2024-03\Serie_1\"
    // (base trimmed, "0001_" left out for MDFe, the state's name without its
    // "tm"). Text only; creates nothing.
    static std::string PastaVeltraTextoNF(const std::string& pPastaBase, int32_t pFilial, TDocFiscal pTipoDoc,
                                          TNaturezaNota pTipoSituacao, orvek::platform::DateTime pData,
                                          const std::string& pSerie);

    // The HTTPS address of a payment slip's second copy: bank 756 gives its
    // fixed page on [Boleto] HostSicoob; any other bank with a pNossoNum gives
    // the title-detail page on [Boleto] HostTitulo with "conta=" + pNrConta +
    // "&nossoNr=" + pNossoNum without "-" (percent-encoded); otherwise "".
    // The hosts are deployment settings; a missing or malformed one raises
    // std::runtime_error naming the file, section and key.
    static std::string LinkBoleto(int32_t pBanco, int32_t pNrConta, const std::string& pNossoNum);
};
