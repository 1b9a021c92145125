// TEmitente: the fiscal library's issuing company: identification, address,
// tax data, certificate, web-service and QR-code settings, an e-mail account
// and its sender, and its default document series.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_mail_service/modelo_sequencia.h"
#include "foundation/classes_email.h"
#include "foundation/enviar_email.h"

// Plain data. The properties written through a checking setter store the value
// first, then check it: a failed check appends one line to Erros and raises
// nothing. The other fields are read and written directly. Does no IO.
class TEmitente {
public:
    // The line a failed webs_uf check appends for an empty value.
    static constexpr const char* kUFNaoInformada = "UF não informada.";

    TEmitente();
    virtual ~TEmitente() = default;
    TEmitente(const TEmitente&) = delete;
    TEmitente& operator=(const TEmitente&) = delete;

    std::string cnpj;
    std::string fantasia;
    std::string ddd;
    std::string razao_social;
    int32_t codigofilial = 0;
    std::string complemento;
    int32_t regime_tributario = 1;
    std::string cidade;
    std::string telefone;
    std::string nf_msg04;
    std::string nf_msg05;
    std::string cnae;
    std::string insc_municipal;
    std::string nf_msg02;
    std::string nf_msg03;
    std::string nf_msg01;
    std::string SenhaCertificado;
    std::string logomarca;
    int32_t ambiente = 0;
    std::string LocalCertificado;
    std::string VersaoCadSys;
    int32_t codigo_pais = 1058;
    std::string nome_pais = "BRASIL";
    int64_t codigo = 0;
    std::string insc_produtor;
    std::string status;
    bool MostrarMensagemDifal = false;
    std::string flag_atividade;
    std::string filial_simples;
    std::string financeira = "N";
    int64_t Aliq_Cred_Icms = 0; // fixed point, ten-thousandths (1.5% is 15000)
    std::string NF_fatura = "N";
    std::string Fatura = "1";
    std::string DadosCertificado;
    std::string indIEDest;
    std::string ID_Token;
    std::string HashQRCode;
    std::string CSC_Token;
    int32_t codigoUF = 0; // IBGE code of estado, -1 for an unknown one
    int32_t QRCodeVersao = 2;
    std::string TipoCertificado;
    std::string ValidadeCertificado;
    std::string ProxyPort;
    std::string ProxyPass;
    std::string ProxyHost;
    std::string ProxyUser;
    int32_t RespTec_idCSRT = 0;
    std::string RespTec_hashCSRT;
    int32_t Ultimo_MSU = 0;
    std::vector<std::string> Erros; // the checking setters' lines
    tBaseEmail Email;
    // Its DadosEmail is the sending account of [EMAIL]; its ModoEnvioEmail the
    // sending mode.
    TEnviarEmail EmailEnviar;
    std::string webs_proxy_host;
    int32_t webs_proxy_porta = 0;
    std::string webs_senha;
    int32_t webs_ambiente = 0;
    std::string webs_usuario;
    std::string qrcodevermdfe;
    std::string qrcodeidnfce;
    TModeloSequencia id_modelo_padrao;
    std::string qrcodetokennfce;
    std::string qrcodeidmdfe;
    std::string qrcodetokenmdfe;
    std::string qrcodevernfce;
    int32_t dias_retro_cons = 0;
    std::string email_texto;
    std::string emitente_url;

    // Checking setters (see the table in emitente.cpp) and their getters.
    const std::string& bairro() const { return Fbairro; }
    void bairro(const std::string& pValor);
    const std::string& cep() const { return Fcep; }
    void cep(const std::string& pValor);
    const std::string& numero() const { return Fnumero; }
    void numero(const std::string& pValor);
    const std::string& endereco() const { return Fendereco; }
    void endereco(const std::string& pValor);
    int32_t codigo_ibge() const { return Fcodigo_ibge; }
    void codigo_ibge(int32_t pValor);
    // A non-empty value also sets codigoUF, valid or not.
    const std::string& estado() const { return Festado; }
    void estado(const std::string& pValor);
    int16_t tipo_ie() const { return Ftipo_ie; }
    void tipo_ie(int16_t pValor);
    // Checked against the current estado only while tipo_ie is 0.
    const std::string& inscricao() const { return Finscricao; }
    void inscricao(const std::string& pValor);
    // Stored trimmed.
    const std::string& SerieCertificado() const { return FSerieCertificado; }
    void SerieCertificado(const std::string& pValor);
    const std::string& webs_uf() const { return Fwebs_uf; }
    void webs_uf(const std::string& pValor);

    // Back to the defaults, through the setters, then empties Erros. status,
    // the web-service fields, the QR-code fields, dias_retro_cons and tipo_ie
    // keep their values; NF_fatura ends empty.
    void Limpar();

private:
    void IniciarPadroes();

    std::string Fbairro;
    std::string Fcep;
    std::string Fnumero;
    std::string Finscricao;
    std::string Fendereco;
    std::string Festado;
    std::string FSerieCertificado;
    int32_t Fcodigo_ibge = 0;
    std::string Fwebs_uf;
    int16_t Ftipo_ie = 0;
};
