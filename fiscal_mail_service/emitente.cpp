// TEmitente: see emitente.h.
//
// The checking setters:
//   bairro, cep, endereco, numero   not empty
//   codigo_ibge                     greater than 0
//   estado                          one of the 27 abbreviations
//   tipo_ie                         not negative
//   inscricao                       tipo_ie 0: valid for estado, not "ISENTO" or "NC"
//   SerieCertificado                not empty once trimmed
//   webs_uf                         one of the 27 abbreviations, once trimmed
#include "fiscal_mail_service/emitente.h"

#include "foundation/inscricao_estadual.h"
#include "foundation/unidade_federativa.h"
#include "platform/text_trim.h"

namespace {

// Each checking setter stores its value first and then reports, through here or directly in Erros:
// a refused value is kept, the setter itself throws nothing, and the lines pile up in call order
// until Limpar empties the list.
void Verificar(std::vector<std::string>& pErros, bool pValido, const char* pLinha)
{
    if (!pValido)
        pErros.emplace_back(pLinha);
}

} // namespace

TEmitente::TEmitente() { IniciarPadroes(); }

// Writes the fields directly and not through the checking setters, so a new object starts without
// error lines.
void TEmitente::IniciarPadroes()
{
    codigo_pais = 1058;
    nome_pais = "BRASIL";
    regime_tributario = 1;
    financeira = "N";
    Aliq_Cred_Icms = 0;
    NF_fatura = "N";
    Fatura = "1";
    QRCodeVersao = 2;
    Ultimo_MSU = 0;
    codigo = 0;
    codigofilial = 0;
    emitente_url.clear();
    email_texto.clear();
}

void TEmitente::bairro(const std::string& pValor)
{
    Fbairro = pValor;
    Verificar(Erros, !pValor.empty(), "Bairro Inválido.");
}

void TEmitente::cep(const std::string& pValor)
{
    Fcep = pValor;
    Verificar(Erros, !pValor.empty(), "CEP Inválido.");
}

void TEmitente::numero(const std::string& pValor)
{
    Fnumero = pValor;
    Verificar(Erros, !pValor.empty(), "Número Inválido. Caso não exista digitar S/N .");
}

void TEmitente::endereco(const std::string& pValor)
{
    Fendereco = pValor;
    Verificar(Erros, !pValor.empty(), "Endereço Inválido.");
}

void TEmitente::codigo_ibge(int32_t pValor)
{
    Fcodigo_ibge = pValor;
    Verificar(Erros, pValor > 0, "Código IBGE Inválido.");
}

// codigoUF follows any non-empty value, even one just refused; an empty one leaves the former code
// standing. Later inscricao calls are checked against this state.
void TEmitente::estado(const std::string& pValor)
{
    Festado = pValor;
    Verificar(Erros, TUnidadeFederativa::UFValida(pValor), "UF Inválido.");
    if (!pValor.empty())
        codigoUF = TUnidadeFederativa::CodigoIBGE(pValor);
}

void TEmitente::tipo_ie(int16_t pValor)
{
    Ftipo_ie = pValor;
    Verificar(Erros, pValor >= 0, "Informe o Tipo de Contribuinte.");
}

// estado and tipo_ie must be set before this, as both are read now and a later change does not
// check again. With tipo_ie 0 and estado "SP", "ISENTO" adds the error line ending in "SP"; with
// tipo_ie 1 it passes unchecked.
void TEmitente::inscricao(const std::string& pValor)
{
    Finscricao = pValor;
    if (Ftipo_ie != 0)
        return;
    if (!TInscricaoEstadual::Valida(pValor, Festado) || pValor == "ISENTO" || pValor == "NC")
        Erros.push_back("Inscrição Estadual Inválida para UF : " + Festado);
}

// " AB12 " is kept as "AB12"; blanks alone become an empty text and one error line.
void TEmitente::SerieCertificado(const std::string& pValor)
{
    FSerieCertificado = orvek::platform::trimmed(pValor);
    Verificar(Erros, !FSerieCertificado.empty(), "Série do Certificado Inválida.");
}

// Trimmed first, unlike estado, and codigoUF is not touched. At most one line is added: the one
// for a missing UF or the one quoting the wrong UF.
void TEmitente::webs_uf(const std::string& pValor)
{
    Fwebs_uf = orvek::platform::trimmed(pValor);
    if (Fwebs_uf.empty())
        Erros.emplace_back(kUFNaoInformada);
    else if (!TUnidadeFederativa::UFValida(Fwebs_uf))
        Erros.push_back("UF inválida: " + Fwebs_uf + ".");
}

void TEmitente::Limpar()
{
    IniciarPadroes();
    razao_social.clear();
    fantasia.clear();
    endereco("");
    numero("");
    bairro("");
    complemento.clear();
    cidade.clear();
    estado("");
    // Needed because estado("") above does not change the code.
    codigoUF = 0;
    cep("");
    ddd.clear();
    telefone.clear();
    cnpj.clear();
    inscricao("");
    insc_produtor.clear();
    insc_municipal.clear();
    cnae.clear();
    indIEDest.clear();
    nf_msg01.clear();
    nf_msg02.clear();
    nf_msg03.clear();
    nf_msg04.clear();
    nf_msg05.clear();
    SerieCertificado("");
    LocalCertificado.clear();
    SenhaCertificado.clear();
    DadosCertificado.clear();
    ambiente = 0;
    logomarca.clear();
    VersaoCadSys.clear();
    codigo_ibge(0);
    MostrarMensagemDifal = false;
    flag_atividade.clear();
    filial_simples.clear();
    Aliq_Cred_Icms = 0;
    NF_fatura.clear();
    ID_Token.clear();
    CSC_Token.clear();
    HashQRCode.clear();
    TipoCertificado.clear();
    ValidadeCertificado.clear();
    EmailEnviar.Limpar();
    Email.Limpar();
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    ProxyPass.clear();
    RespTec_idCSRT = 0;
    RespTec_hashCSRT.clear();
    webs_uf("");
    id_modelo_padrao.Limpar();
    // Has to be last: the checking setters called above with empty text or 0 add lines of their
    // own, such as "CEP Inválido.", and a cleared object would otherwise look refused.
    Erros.clear();
}
