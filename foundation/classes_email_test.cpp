// Tests of tBaseEmail and the e-mail address check.
#include "foundation/classes_email.h"

#include <gtest/gtest.h>

#include "foundation/enviar_email.h"

namespace {

// Pins down the sender account record: which addresses the check accepts, what an assignment
// stores and reports, what a new object holds and which fields Limpar resets. Each case builds its
// own object, so error lines gathered in one cannot reach the next. The last test reads the
// defaults of a whole message through the account it already carries.
TEST(ClassesEmailTest, SenderAddressIsStoredAndCheckedOnEveryAssignment)
{
    struct Caso {
        const char* endereco;
        std::size_t erros;
    };
    const Caso casos[] = {
        {"", 0},
        {"suporte@orvek.com.br", 0},
        {"a.b+c_d-e@sub-dominio.orvek.test", 0},
        {"sem-arroba.orvek.test", 1},
        {"dois@@orvek.test", 1},
        {"espaço @orvek.test", 1},
        {"semponto@localhost", 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.endereco);
        tBaseEmail conta;
        conta.EmailEnvio(caso.endereco);
        EXPECT_EQ(conta.EmailEnvio(), caso.endereco) << "stored either way";
        EXPECT_EQ(conta.Erros.size(), caso.erros);
        // The empty address is the odd case: assigning it reports no error, yet ValidarEmail
        // refuses it, hence the second condition.
        EXPECT_EQ(TClassesEmail::ValidarEmail(caso.endereco), caso.erros == 0 && *caso.endereco != '\0');
    }
    // Error lines pile up: the same bad address assigned twice leaves two equal lines, with no
    // clearing in between.
    tBaseEmail conta;
    conta.EmailEnvio("invalido");
    conta.EmailEnvio("invalido");
    EXPECT_EQ(conta.Erros, (std::vector<std::string>{"E-mail Inválido.", "E-mail Inválido."}));
}

TEST(ClassesEmailTest, DefaultsAndLimpar)
{
    tBaseEmail conta;
    EXPECT_TRUE(conta.SolicitarConfirmacao);
    EXPECT_FALSE(conta.UsarThread);
    EXPECT_EQ(conta.Porta, 0);
    EXPECT_EQ(conta.ModoEnvioEmail, TModoEnvioEmail::mFila);

    conta.HostSMTP = "h";
    conta.UserSMTP = "u";
    conta.SenhaSMTP = "s";
    conta.NomeEnvio = "n";
    // "x" has no at sign, so this assignment also leaves the one line in Erros that is counted
    // after Limpar.
    conta.EmailEnvio("x");
    conta.Porta = 465;
    conta.ID_User = 7;
    conta.SSL = conta.TLS = conta.AutSeguro = conta.UsarThread = true;
    conta.SolicitarConfirmacao = false;
    conta.Email_Timeout = 10;
    EXPECT_TRUE(conta.Limpar());
    EXPECT_TRUE(conta.HostSMTP.empty() && conta.UserSMTP.empty() && conta.SenhaSMTP.empty());
    EXPECT_TRUE(conta.NomeEnvio.empty() && conta.EmailEnvio().empty());
    EXPECT_EQ(conta.Porta, 0);
    EXPECT_EQ(conta.ID_User, 0);
    EXPECT_FALSE(conta.SSL || conta.TLS || conta.AutSeguro || conta.UsarThread);
    // Limpar does not go back to the initial mode here: a new object starts with mFila.
    EXPECT_EQ(conta.ModoEnvioEmail, TModoEnvioEmail::mAguardarResposta);
    // What Limpar leaves alone.
    EXPECT_FALSE(conta.SolicitarConfirmacao);
    EXPECT_EQ(conta.Erros.size(), 1u);
    EXPECT_EQ(conta.Email_Timeout, 10);
}

TEST(ClassesEmailTest, MessageDefaults)
{
    TEnviarEmail email;
    // ASSERT ends the test on a null pointer, before the lines below dereference it.
    ASSERT_TRUE(email.DadosEmail);
    EXPECT_EQ(email.TimeOut, 1950);
    EXPECT_EQ(email.EsquerdaMsg, 500);
    EXPECT_EQ(email.TopoMsg, 350);
    EXPECT_EQ(email.LarguraMsg, 250);
    EXPECT_EQ(email.AlturaMsg, 35);
    EXPECT_EQ(email.TextoMensagem, "Processando E-mail...");
    EXPECT_EQ(email.DadosEmail->ModoEnvioEmail, TModoEnvioEmail::mFila);
    EXPECT_TRUE(email.DadosEmail->SolicitarConfirmacao);
}

} // namespace
