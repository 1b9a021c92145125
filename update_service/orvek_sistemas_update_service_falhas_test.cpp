// Tests of the update service object on failures: the database fall-back
// counters, each stage's error tag, row and package errors, and an exception
// that escapes the cycle.
#include "update_service/orvek_sistemas_update_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "update_service/orvek_sistemas_update_service_fixture.h"

namespace {

using orvek::platform::DateTime;
using Chamadas = std::vector<std::string>;
using namespace std::chrono_literals;
using UpdateServiceTest = UpdateServiceFixture;

// Each row seeds the ini with a database choice and both failure counters, fails one connection
// and checks what RegistrarFalhaConexao saved. With Banco 0, FalhaPG 48 becomes 49, which is over
// 48, so Banco turns 1. With Banco 1, any FalhaPG above zero turns it back to 0: from 49 and 5 the
// row ends at Banco 0, 49 and 6. One more PG failure would then give 50 and switch again, so the
// two databases alternate until FalhaSQLite passes 76.
TEST_F(UpdateServiceTest, ConnectionFailureCounters)
{
    struct Linha {
        const char* nome;
        int banco, falhaPG, falhaSQLite;
        bool comConfigDb;
        // A counter that ends at zero is expected as "<ausente>", while Banco is expected as "0"
        // even when it is zero.
        const char *bancoDepois, *falhaPGDepois, *falhaSQLiteDepois;
        bool configLog;
    } linhas[] = {
        {"PG failure 11", 0, 10, 0, false, "0", "11", "<ausente>", false},
        {"48th PG failure does not switch yet", 0, 47, 0, false, "0", "48", "<ausente>", false},
        {"49th PG failure switches to SQLite", 0, 48, 0, false, "1", "49", "<ausente>", false},
        {"PG failures past 49 keep switching", 0, 60, 3, false, "1", "61", "3", false},
        {"SQLite failure while PG failures are on count switches back", 1, 49, 5, false, "0", "49", "6", false},
        {"SQLite failure without PG failures stays", 1, 0, 5, false, "1", "<ausente>", "6", false},
        {"76th SQLite failure: no copy yet", 1, 0, 75, true, "1", "<ausente>", "76", false},
        {"77th SQLite failure sets Config.db aside, clears PG", 1, 3, 76, true, "1", "<ausente>", "77", true},
        {"past 76 without Config.db: no copy, counters saved", 1, 3, 76, false, "1", "<ausente>", "77", false},
        {"past 76 again: copied again", 1, 0, 90, true, "1", "<ausente>", "91", true},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.nome);
        Recomecar();
        // An earlier row's Config.log would spoil the existence check: the row that sets Config.db
        // aside is followed by one that expects no copy.
        std::filesystem::remove(root.native(TOrvekSistemasUpdateService::kConfigLog));
        std::filesystem::remove(root.native(TOrvekSistemasUpdateService::kConfigDb));
        Ini("Geral", "Banco", std::to_string(l.banco));
        Ini("Geral", "FalhaPG", std::to_string(l.falhaPG));
        Ini("Geral", "FalhaSQLite", std::to_string(l.falhaSQLite));
        // The length is passed because the text holds a NUL that would otherwise end it: 15
        // characters, the NUL and 5 more make 21.
        if (l.comConfigDb)
            root.writeFile(TOrvekSistemasUpdateService::kConfigDb, std::string("SQLite format 3\0dados", 21));
        ciclo.erroConexao = "could not connect to server: Connection refused";
        Executar();

        EXPECT_EQ(LerIni("Geral", "Banco"), l.bancoDepois);
        // In the row that starts with FalhaPG 3 and FalhaSQLite 76, the count reaches 77 and
        // FalhaPG is cleared before the switch-back test. That is why Banco stays 1; with 3 still
        // counted it would become 0.
        EXPECT_EQ(LerIni("Geral", "FalhaPG"), l.falhaPGDepois);
        EXPECT_EQ(LerIni("Geral", "FalhaSQLite"), l.falhaSQLiteDepois);
        const auto configLog = root.native(TOrvekSistemasUpdateService::kConfigLog);
        EXPECT_EQ(std::filesystem::exists(configLog), l.configLog);
        if (l.configLog) {
            EXPECT_EQ(orvek::testing::readFile(configLog),
                      orvek::testing::readFile(root.native(TOrvekSistemasUpdateService::kConfigDb)));
        }

        // No work stage; the closing steps still run; one mailed report says where and why.
        EXPECT_EQ(ciclo.metodos(), (Chamadas{"AtualizarVersaoAPP", "ConfigurarDM", "Conectar", "GravarEstacaoBD(fim)",
                                             "Desconectar"}));
        // A fatal check, since the lines below index logs[0]; a failure here also ends the
        // remaining rows.
        ASSERT_EQ(ciclo.logs.size(), 1u);
        EXPECT_TRUE(ciclo.logs[0].email);
        // The report is made before the closing steps rename the stage, so it still names the
        // connection.
        EXPECT_EQ(Local(ciclo.logs[0].texto), "Conectar ao Banco de dados");
        EXPECT_NE(ciclo.logs[0].texto.find("\r\ncould not connect to server: Connection refused"), std::string::npos);
    }
}

// An unknown Banco makes RegistrarFalhaConexao return before it saves, hence the unchanged ini,
// but the caller still sends the report. The second half shows that failures need not be
// consecutive: FalhaPG stays 30 after a good cycle, so 19 more failures reach 49 and switch.
TEST_F(UpdateServiceTest, UnknownDatabaseSavesNothingAndSuccessResetsNoCounter)
{
    Ini("Geral", "Banco", "2");
    const std::string antes = orvek::testing::readFile(IniNativo());
    ciclo.erroConexao = "sem banco";
    Executar();
    EXPECT_EQ(orvek::testing::readFile(IniNativo()), antes);
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_TRUE(ciclo.logs[0].email);

    // Drops the settings object built with Banco 2, so the next use creates a new one from the
    // rewritten ini.
    TOrvek_UpdateConfig::ReleaseInstance();
    ciclo = FakeCicloAtualizacao();
    Ini("Geral", "Banco", "0");
    Ini("Geral", "FalhaPG", "30");
    Ini("Geral", "FalhaSQLite", "7");
    Executar();
    EXPECT_EQ(LerIni("Geral", "FalhaPG"), "30");
    EXPECT_EQ(LerIni("Geral", "FalhaSQLite"), "7");
}

TEST_F(UpdateServiceTest, EachStageReportsItsOwnFailureUnderItsTagAndLaterStagesGoOn)
{
    struct Linha {
        const char* nome;
        std::string falha; // method that raises "falhou"
        std::string local; // place line of the report
        bool email;
    } linhas[] = {
        {"cadsys", "BuscarCNPJPrincipal", "[BuscaCNPJ_Princial][ERRO] Buscar CNPJ Princial", true},
        {"pdv", "AtualizarPDV", "[AtualizaPDV][ERRO] Atualiza PDV", true},
        {"veltra", "AtualizarVeltra", "[AtualizaVeltra][ERRO] Atualiza Veltra", true},
        {"station report", "EnviarEstacao", "[EnviarEstacao][ERRO] Enviar Estação", true},
        {"start stamp: logged only", "GravarEstacaoBD(inicio)", "Grava Início Estação BD", false},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.nome);
        Recomecar();
        ciclo.falhas[l.falha] = "falhou";
        Executar();
        ASSERT_EQ(ciclo.logs.size(), 1u);
        EXPECT_EQ(Local(ciclo.logs[0].texto), l.local);
        EXPECT_EQ(ciclo.logs[0].email, l.email);
        EXPECT_NE(ciclo.logs[0].texto.find("\r\nfalhou"), std::string::npos);
        EXPECT_TRUE(ciclo.chamou("AtualizaPacotes"));
        EXPECT_EQ(ciclo.metodos().back(), "Desconectar");
    }
    // A failed cadsys read, or a cadsys CNPJ without valid check digits,
    // empties the CNPJ, so no station report is sent and no stage gets it.
    const struct {
        const char* nome;
        std::function<void(FakeCicloAtualizacao&)> preparar;
        const char* erro;
    } cadsys[] = {
        {"read fails", [](auto& c) { c.falhas["BuscarCNPJPrincipal"] = "falhou"; }, "\r\nfalhou"},
        {"wrong check digits", [](auto& c) { c.cnpjCadSys = "11222333000182"; },
         "\r\nCNPJ não gravado: o valor não é um CNPJ/CPF válido"},
    };
    for (const auto& caso : cadsys) {
        SCOPED_TRACE(caso.nome);
        Recomecar();
        caso.preparar(ciclo);
        Executar();
        EXPECT_EQ(TOrvek_UpdateConfig::GetInstance().CNPJ(), "");
        EXPECT_FALSE(ciclo.chamou("EnviarEstacao"));
        EXPECT_EQ(ciclo.chamadas.end(), std::find_if(ciclo.chamadas.begin(), ciclo.chamadas.end(), [](const auto& c) {
                      return c.arg.find("11222333000182") != std::string::npos;
                  }));
        EXPECT_EQ(LerIni("Estacao", "Data"), "09/05/2024");
        ASSERT_FALSE(ciclo.logs.empty());
        EXPECT_EQ(Local(ciclo.logs[0].texto), "[BuscaCNPJ_Princial][ERRO] Buscar CNPJ Princial");
        EXPECT_NE(ciclo.logs[0].texto.find(caso.erro), std::string::npos) << ciclo.logs[0].texto;
    }
}

TEST_F(UpdateServiceTest, RowAndPackageErrorsAreReportedAndTheCycleGoesOn)
{
    ciclo.pdvAtualizado = true;
    ciclo.erroGravarAtualizacao = "value too long for type character varying(7)";
    ciclo.errosPacotes = {"[AtualizaPacoteBD] não foi possivel baixar pacote: x.zip", "segunda linha"};
    Executar();
    ASSERT_EQ(ciclo.logs.size(), 2u);
    // Here the error text follows the stage name instead of preceding it. The next Etapa call
    // replaces the whole place line, so nothing of it shows in the package report.
    EXPECT_EQ(Local(ciclo.logs[0].texto),
              "Atualiza PDV [ERRO] Ao Gravar Registro de Atualizacao no Banco de dados (PDVORVEK)");
    EXPECT_NE(ciclo.logs[0].texto.find("varying(7)"), std::string::npos);
    EXPECT_EQ(Local(ciclo.logs[1].texto), "[AtualizaPacotes][ERRO] Atualiza Pacotes");
    EXPECT_NE(ciclo.logs[1].texto.find("x.zip\r\nsegunda linha"), std::string::npos);
    EXPECT_TRUE(ciclo.logs[1].email);
}

// An exception from AtualizaPacotes is held while the end stamp and the disconnect run, then
// rethrown to Executar's outer handler. By then LocalProc names the disconnect, so the report
// pairs that stage with the package's message.
TEST_F(UpdateServiceTest, AnEscapingExceptionRunsTheClosingStepsThenReportsTheLastStage)
{
    ciclo.falhas["AtualizaPacotes"] = "pacote quebrado";
    Executar();
    const Chamadas m = ciclo.metodos();
    // Keeps the unsigned m.size() - 3 from wrapping round on a short list.
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[m.size() - 3], "AtualizaPacotes");
    EXPECT_EQ(m[m.size() - 2], "GravarEstacaoBD(fim)");
    EXPECT_EQ(m.back(), "Desconectar");
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_TRUE(ciclo.logs[0].email);
    EXPECT_NE(ciclo.logs[0].texto.find(
                  "Ponto Aproximado do Local: [Executar][ERRO] Fechando conexão com Banco de Dados\r\npacote quebrado"),
              std::string::npos)
        << ciclo.logs[0].texto;

    // A failing end stamp is logged only, and the cycle still disconnects.
    TearDown();
    SetUp();
    ciclo = FakeCicloAtualizacao();
    servico.reset();
    ciclo.falhas["GravarEstacaoBD(fim)"] = "sem tabela";
    Executar();
    EXPECT_EQ(ciclo.metodos().back(), "Desconectar");
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_FALSE(ciclo.logs[0].email);
    // The missing "[Executar][ERRO]" tag shows that the failure was handled within the stamp step
    // and never reached the outer handler.
    EXPECT_EQ(Local(ciclo.logs[0].texto), "Grava Fim Estação BD");

    // Raised by the hand-over, outside the protected section: no closing steps.
    TearDown();
    SetUp();
    ciclo = FakeCicloAtualizacao();
    servico.reset();
    // This call comes before the inner try, so its exception goes straight to the outer handler
    // with LocalProc still naming the first stage.
    ciclo.falhas["AtualizarVersaoAPP"] = "api fora";
    Executar();
    EXPECT_EQ(ciclo.metodos(), (Chamadas{"AtualizarVersaoAPP"}));
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_EQ(Local(ciclo.logs[0].texto), "[Executar][ERRO] Atualizar Versão APP");
}

} // namespace
