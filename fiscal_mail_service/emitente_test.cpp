// Tests of TEmitente: defaults, the checking setters and Limpar.
#include "fiscal_mail_service/emitente.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Pins down how an issuer behaves when created, written to and reset. Two tests run tables of
// cases with a new TEmitente for each row, so that Erros holds only what that row caused. The
// others follow one object through a sequence of writes, where the order of the steps is part of
// what is tested. Since the setters raise nothing, failures are seen through Erros and stored
// values through the getters.
TEST(EmitenteTest, NewIssuerHasItsDefaults)
{
    TEmitente e;
    EXPECT_EQ(e.regime_tributario, 1);
    EXPECT_EQ(e.QRCodeVersao, 2);
    EXPECT_EQ(e.codigo_pais, 1058);
    EXPECT_EQ(e.nome_pais, "BRASIL");
    EXPECT_EQ(e.financeira, "N");
    EXPECT_EQ(e.NF_fatura, "N");
    EXPECT_EQ(e.Fatura, "1");
    EXPECT_EQ(e.codigofilial, 0);
    EXPECT_EQ(e.codigoUF, 0);
    EXPECT_THAT(e.Erros, IsEmpty());
    ASSERT_NE(e.EmailEnviar.DadosEmail, nullptr);
}

// The table checks which line each write leaves, and the sequence after it checks what was stored.
// ElementsAre demands exactly one line, so a setter that reported twice would fail here.
TEST(EmitenteTest, CheckingSettersStoreFirstThenAppendTheirLine)
{
    const struct {
        const char* name;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*escrever)(TEmitente&);
        const char* linha; // "" when the value passes
    } casos[] = {
        {"empty district", [](TEmitente& e) { e.bairro(""); }, "Bairro Inválido."},
        {"district", [](TEmitente& e) { e.bairro("Centro"); }, ""},
        {"empty postal code", [](TEmitente& e) { e.cep(""); }, "CEP Inválido."},
        {"empty street", [](TEmitente& e) { e.endereco(""); }, "Endereço Inválido."},
        {"empty number", [](TEmitente& e) { e.numero(""); }, "Número Inválido. Caso não exista digitar S/N ."},
        {"city code 0", [](TEmitente& e) { e.codigo_ibge(0); }, "Código IBGE Inválido."},
        {"negative city code", [](TEmitente& e) { e.codigo_ibge(-3550308); }, "Código IBGE Inválido."},
        {"city code", [](TEmitente& e) { e.codigo_ibge(3550308); }, ""},
        {"negative taxpayer kind", [](TEmitente& e) { e.tipo_ie(-1); }, "Informe o Tipo de Contribuinte."},
        {"blank certificate", [](TEmitente& e) { e.SerieCertificado("  "); }, "Série do Certificado Inválida."},
        {"unknown state", [](TEmitente& e) { e.estado("XX"); }, "UF Inválido."},
        {"state in lower case", [](TEmitente& e) { e.estado("sp"); }, "UF Inválido."},
        {"empty state", [](TEmitente& e) { e.estado(""); }, "UF Inválido."},
        {"web-service state", [](TEmitente& e) { e.webs_uf(" PR "); }, ""},
        {"empty web-service state", [](TEmitente& e) { e.webs_uf(" "); }, "UF não informada."},
        {"unknown web-service state", [](TEmitente& e) { e.webs_uf("ZZ"); }, "UF inválida: ZZ."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        TEmitente e;
        caso.escrever(e);
        // Looks at the first character only: it is the terminating zero for "", the mark of a
        // value that passes.
        if (*caso.linha)
            EXPECT_THAT(e.Erros, ElementsAre(caso.linha));
        else
            EXPECT_THAT(e.Erros, IsEmpty());
    }
    // One object takes all these writes, so Erros gathers the lines of the two failing ones; only
    // the stored values are compared.
    TEmitente e;
    e.SerieCertificado("  12AB  ");
    EXPECT_EQ(e.SerieCertificado(), "12AB");
    e.webs_uf(" PR ");
    EXPECT_EQ(e.webs_uf(), "PR");
    e.bairro("");
    EXPECT_EQ(e.bairro(), "");
    e.codigo_ibge(-5);
    EXPECT_EQ(e.codigo_ibge(), -5); // stored although it failed
}

TEST(EmitenteTest, StateSetsItsIbgeCode)
{
    TEmitente e;
    e.estado("SP");
    EXPECT_EQ(e.codigoUF, 35);
    EXPECT_THAT(e.Erros, IsEmpty());
    // "XX" has to come before the empty value: it moves the code from 35 to -1, so the last check
    // can tell a code left alone from one reset to 0.
    e.estado("XX");
    EXPECT_EQ(e.codigoUF, -1);
    e.estado("");
    EXPECT_EQ(e.codigoUF, -1); // an empty value leaves the code alone
    EXPECT_EQ(e.estado(), "");
}

TEST(EmitenteTest, RegistrationIsCheckedAgainstTheCurrentStateForTaxpayersOnly)
{
    // 110042490114 passes for SP because its weighted sums are 164 and 125: 164 % 11 is 10, whose
    // units digit 0 is the 9th digit, and 125 % 11 is 4, the 12th. MG refuses it on length, having
    // 12 digits instead of 13.
    const struct {
        const char* name;
        const char* uf;
        int16_t tipo;
        const char* inscricao;
        bool aceita;
    } casos[] = {
        {"valid for the state", "SP", 0, "110042490114", true},
        {"valid for another state", "MG", 0, "110042490114", false},
        {"exempt", "SP", 0, "ISENTO", false},
        {"not a taxpayer code", "SP", 0, "NC", false},
        {"empty", "SP", 0, "", false},
        {"no state yet", "", 0, "110042490114", false},
        {"not checked for other kinds", "SP", 1, "ISENTO", true},
        {"not checked for other kinds, garbage", "", 9, "xyz", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        TEmitente e;
        // State and kind go in before the registration, whose check reads both.
        e.estado(caso.uf);
        e.tipo_ie(caso.tipo);
        // Drops the line that estado("") appends in the rows without a state, which would
        // otherwise be counted against the registration.
        e.Erros.clear();
        e.inscricao(caso.inscricao);
        // Holds for refused values too, since the setter stores before it checks.
        EXPECT_EQ(e.inscricao(), caso.inscricao);
        if (caso.aceita)
            EXPECT_THAT(e.Erros, IsEmpty());
        else
            EXPECT_THAT(e.Erros, ElementsAre(std::string("Inscrição Estadual Inválida para UF : ") + caso.uf));
    }
}

TEST(EmitenteTest, LimparResetsThroughTheSettersAndKeepsTheListedFields)
{
    TEmitente e;
    e.razao_social = "Padaria";
    e.estado("SP");
    e.endereco("Rua A");
    e.codigo_ibge(3550308);
    e.SerieCertificado("ABC");
    e.cnpj = "11222333000181";
    e.Aliq_Cred_Icms = 15000;
    e.codigo = 77;
    e.codigofilial = 4;
    e.MostrarMensagemDifal = true;
    e.ProxyPass = "segredo";
    // Writes through the DadosEmail pointer, which the constructor test requires to be non-null.
    e.EmailEnviar.DadosEmail->SenhaSMTP = "smtp";
    e.EmailEnviar.Assunto = "assunto";
    e.Email.HostSMTP = "smtp.local";
    e.id_modelo_padrao.serie = 3;
    e.id_modelo_padrao.codigofilial = 4;
    // Kept through Limpar.
    e.status = "A";
    e.webs_senha = "ws";
    e.webs_ambiente = 2;
    e.qrcodetokennfce = "tok";
    e.dias_retro_cons = 9;
    // With kind 1 the inscricao("") inside Limpar returns before its check; the kind itself must
    // survive the reset.
    e.tipo_ie(1);
    // An old line, to show that Limpar drops earlier errors along with those its own setter calls
    // cause.
    e.Erros.push_back("antiga");

    e.Limpar();
    EXPECT_THAT(e.Erros, IsEmpty());
    // Empty and not the "N" of a new issuer, so a reset object differs from a new one in this
    // field.
    EXPECT_EQ(e.NF_fatura, "");
    EXPECT_EQ(e.financeira, "N");
    EXPECT_EQ(e.razao_social, "");
    EXPECT_EQ(e.estado(), "");
    // The code was 35 after "SP"; clearing the state alone would have left it so.
    EXPECT_EQ(e.codigoUF, 0);
    EXPECT_EQ(e.endereco(), "");
    EXPECT_EQ(e.codigo_ibge(), 0);
    EXPECT_EQ(e.SerieCertificado(), "");
    EXPECT_EQ(e.cnpj, "");
    EXPECT_EQ(e.Aliq_Cred_Icms, 0);
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.codigofilial, 0);
    EXPECT_FALSE(e.MostrarMensagemDifal);
    EXPECT_EQ(e.ProxyPass, "");
    EXPECT_EQ(e.EmailEnviar.DadosEmail->SenhaSMTP, "");
    EXPECT_EQ(e.EmailEnviar.Assunto, "");
    EXPECT_EQ(e.Email.HostSMTP, "");
    EXPECT_EQ(e.id_modelo_padrao.serie, 0);
    // The series object keeps its own codigofilial through its Limpar, although the issuer's field
    // of the same name goes back to 0.
    EXPECT_EQ(e.id_modelo_padrao.codigofilial, 4);
    EXPECT_EQ(e.status, "A");
    EXPECT_EQ(e.webs_senha, "ws");
    EXPECT_EQ(e.webs_ambiente, 2);
    EXPECT_EQ(e.qrcodetokennfce, "tok");
    EXPECT_EQ(e.dias_retro_cons, 9);
    EXPECT_EQ(e.tipo_ie(), 1);
}
