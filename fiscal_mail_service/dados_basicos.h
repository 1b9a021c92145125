// TDadosBasicos: the fiscal library's settings file Orvek_DLL.ini, read and
// written whole: certificate and secure-connection libraries, web-service
// behaviour, the issuer, its e-mail account, contingency retries, its SQLite
// database and print layouts.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal_mail_service/dados_basicos_tipos.h"
#include "fiscal_mail_service/emitente.h"
#include "foundation/conexao_banco.h"
#include "foundation/enumerado_geral.h"

class TDadosBasicos {
public:
    static constexpr const char* kNomeIniPadrao = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini";
    static constexpr const char* kBancoPadrao = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\BD\\Transmissoes.db";

    TDadosBasicos() = default;
    virtual ~TDadosBasicos() = default;
    TDadosBasicos(const TDadosBasicos&) = delete;
    TDadosBasicos& operator=(const TDadosBasicos&) = delete;

    TSSLCryptLib tpSSLCryptLib = TSSLCryptLib::cryWinCrypt;
    TSSLType tpSSLType = TSSLType::LT_TLSv1_2;
    TSSLHttpLib tpHttpLib = TSSLHttpLib::httpWinHttp;
    TSSLLib tpSSLLib = TSSLLib::libWinCrypt;
    TSSLXmlSignLib tpXmlSignLib = TSSLXmlSignLib::xsLibXml2;
    TConexaoBanco DadosConexao; // no key of the file
    std::string NomeIniFile = kNomeIniPadrao; // Windows-form or native path
    bool ExibirErroSchema = false;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    bool AjustarAut = false;
    int32_t Aguardar = 1000;
    int32_t Tentativas = 5;
    int32_t InterValo = 1000;
    int32_t TimeOut = 5000;
    TEmitente Emitente;
    int32_t VersaoNFe = 4;
    TModoEnvioFiscal ModoEnvio = TModoEnvioFiscal::mAssicrono;
    int32_t Tentativas_Contigencia_TimeOut = 5000;
    int32_t Intervalo_Tentativas_Contigencia = 1000;
    std::string BancoSQLite;
    bool SolicitarCertificado = false;
    std::string ModeloDANFE55;
    std::string ModeloDANFe65;
    std::string ModeloEventos;
    std::string ModeloInutilizacao;
    std::string ModeloEventos65;
    std::string ModeloInutilizacao65;
    TpcnTipoImpressao LayoutMod55 = TpcnTipoImpressao::tiSemGeracao;
    std::string Impressao55; // the text of an integer
    std::string Impressao65; // the text of an integer
    std::string NomePrint65;
    std::string NomePrint55;
    bool QRCodeLateral = false;
    std::string ArquivoLogoMarca;
    int32_t TipoCertificado = 0;
    bool Verbose = false;

    // Reads the whole file into the model, key by key, the issuer's checking
    // setters adding their lines to its Erros. A missing file (or a relative
    // NomeIniFile) reads as all defaults. True; any failure raises
    // std::runtime_error "Não Foi Possível Ler em <NomeIniFile> <reason>",
    // keeping what was read before it. A SenhaSMTP that does not restore to a
    // legible text (no scrambler key, or not the key it was scrambled with)
    // raises TErroRestauracao (erro_restauracao.h), whose reason names the
    // file, [EMAIL] SenhaSMTP and the key, only after every other key was
    // read, so the sending mode is known whatever the password does; the
    // model's password then stays as it was.
    bool LerDados();

    // Corrects the model (empty database and print-model paths take their
    // defaults, layout 0 becomes 1), then writes every section and key; keys
    // already in the file keep their place, the SMTP password is written
    // scrambled while the model keeps it plain. A password the last LerDados
    // could not restore is written back as the file held it, unless the model
    // was given another one since. All keys reach the file in one rewrite.
    // True; any failure raises std::runtime_error "Não Foi Possível Gravar em
    // <NomeIniFile> <reason>" and leaves the file as it was.
    bool GravarDados();

    // Why the last LerDados could not restore [EMAIL] SenhaSMTP (the message
    // of TOrvekUtil::RestaurarConferido); "" when it could or had none.
    const std::string& ErroSenhaSMTP() const { return FErroSenhaSMTP; }

    // The sending mode LerDados read into the issuer's sender ([EMAIL]
    // Email_Modo_Envio, whole): mFila only for exactly 0.
    TModoEnvioEmail ModoEnvioEmail() const { return Emitente.EmailEnviar.ModoEnvioEmail; }

private:
    int32_t FImpressora65 = 0; // no key of the file
    int32_t FImpressora55 = 0; // no key of the file
    std::string FErroSenhaSMTP;
    // With FErroSenhaSMTP: the scrambled text as the file held it, and the
    // model's password as the read left it.
    std::string FSenhaSMTPGuardada;
    std::string FSenhaSMTPModelo;
};
