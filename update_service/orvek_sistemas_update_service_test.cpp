// Tests of the update service object: the stage walk with its names and
// conditions, the database fall-back counters, the error tags, the exception
// path, the status report and the timer from the start on.
#include "update_service/orvek_sistemas_update_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/orvek_update_config.h"
#include "platform/ini_file.h"
#include "testing/fake_loop_clock.h"
#include "testing/scoped_orvek_root.h"
#include "update_service/ciclo_atualizacao_fake.h"

namespace {

using orvek::platform::DateTime;
using Chamadas = std::vector<std::string>;
using namespace std::chrono_literals;

DateTime Momento(int ano, int mes, int dia, int hora = 10)
{
    return *orvek::platform::encodeDateTime({ano, mes, dia, hora, 0, 0, 0});
}

class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOrvek_UpdateConfig::ReleaseInstance();
        Ini("Tempo", "Minutos", "30");
        Ini("Pasta", "PDVORVEK", "C:\\SISTEMAS\\PDVORVEK\\");
        Ini("Pasta", "Veltra", "C:\\REZ7\\VELTRA\\");
        Ini("Estacao", "Data", "09/05/2024");
        Ini("Geral", "Origem", "0");
        Ini("Geral", "Banco", "0");
    }
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    std::filesystem::path IniNativo() const { return root.native(TOrvek_UpdateConfig::kConfigIni); }
    void Ini(const char* secao, const char* chave, const std::string& valor)
    {
        std::filesystem::create_directories(IniNativo().parent_path());
        ASSERT_TRUE(orvek::platform::iniWriteString(IniNativo(), secao, chave, valor).ok());
    }
    std::string LerIni(const char* secao, const char* chave)
    {
        return orvek::platform::iniReadString(IniNativo(), secao, chave, "<ausente>");
    }
    // The service object, made on first use so each test sets the INI first.
    TOrvekSistemasUpdateService& Servico()
    {
        if (!servico)
            servico = std::make_unique<TOrvekSistemasUpdateService>(loop, ciclo, [this] { return agora; });
        return *servico;
    }
    void Executar()
    {
        TOrvek_UpdateConfig::GetInstance().LerIni();
        Servico().Executar();
    }
    // The "Ponto Aproximado do Local: " line of a report ("" when absent).
    static std::string Local(const std::string& relatorio)
    {
        const std::string rotulo = "Ponto Aproximado do Local: ";
        const size_t p = relatorio.find(rotulo);
        if (p == std::string::npos)
            return "";
        const size_t fim = relatorio.find("\r\n", p);
        return relatorio.substr(p + rotulo.size(), fim == std::string::npos ? std::string::npos : fim - p - rotulo.size());
    }

    orvek::testing::ScopedOrvekRoot root;
    std::shared_ptr<orvek::testing::FakeLoopClock> relogio = std::make_shared<orvek::testing::FakeLoopClock>();
    orvek::platform::EventLoop loop{relogio};
    FakeCicloAtualizacao ciclo;
    DateTime agora = Momento(2024, 5, 10);
    std::unique_ptr<TOrvekSistemasUpdateService> servico;
};

TEST_F(UpdateServiceTest, ConnectedCycleWalksEveryStageInOrderUnderItsName)
{
    ciclo.pdvAtualizado = true;
    ciclo.veltraAtualizado = true;
    Executar();

    const std::vector<std::pair<std::string, std::string>> esperado = {
        {"AtualizarVersaoAPP", "Atualizar Versão APP"},
        {"ConfigurarDM", "Ler Configuração"},
        {"Conectar", "Conectar ao Banco de dados"},
        {"GravarEstacaoBD(inicio)", "Grava Início Estação BD"},
        {"BuscarCNPJPrincipal", "Buscar CNPJ Princial"},
        {"AtualizarPDV", "Atualiza PDV"},
        {"GravarAtualizacaoBD", "Atualiza PDV"},
        {"AtualizarVeltra", "Atualiza Veltra"},
        {"GravarAtualizacaoBD", "Atualiza Veltra"},
        {"EnviarEstacao", "Enviar Estação"},
        {"AtualizaPacotes", "Atualiza Pacotes"},
        {"GravarEstacaoBD(fim)", "Grava Fim Estação BD"},
        {"Desconectar", "Fechando conexão com Banco de Dados"},
    };
    ASSERT_EQ(ciclo.chamadas.size(), esperado.size()) << ::testing::PrintToString(ciclo.metodos());
    for (size_t i = 0; i < esperado.size(); ++i) {
        SCOPED_TRACE(esperado[i].first);
        EXPECT_EQ(ciclo.chamadas[i].metodo, esperado[i].first);
        EXPECT_EQ(ciclo.chamadas[i].etapa, esperado[i].second);
    }
    EXPECT_TRUE(ciclo.logs.empty());
    EXPECT_EQ(ciclo.chamadas[1].arg, ""); // no SERVIDOR.INI found: the module's own fall-back

    // The CNPJ of cadsys feeds the product stages; the package folder path too.
    EXPECT_EQ(ciclo.chamadas[5].arg, "11222333000181|PDVORVEK\\|C:\\SISTEMAS\\PDVORVEK\\");
    ASSERT_EQ(ciclo.registros.size(), 2u);
    EXPECT_EQ(ciclo.registros[0].descricao, "PDVORVEK");
    EXPECT_EQ(ciclo.registros[0].arquivo, "PDVORVEK.exe");
    EXPECT_EQ(ciclo.registros[0].destino, "C:\\SISTEMAS\\PDVORVEK\\");
    EXPECT_EQ(ciclo.registros[0].arq_versao, "1.2.3.4");
    EXPECT_EQ(ciclo.registros[1].descricao, "VELTRA");
    EXPECT_EQ(ciclo.registros[1].arquivo, "VELTRA.exe");
    EXPECT_EQ(ciclo.registros[1].destino, "C:\\REZ7\\VELTRA\\PROGRAMS\\");

    // The station report, then its day saved; the CNPJ reaches the file with it.
    ASSERT_EQ(ciclo.envios.size(), 1u);
    EXPECT_EQ(ciclo.envios[0].versao_pdv, "1.2.3.4");
    EXPECT_EQ(ciclo.envios[0].config_tempo, 30);
    EXPECT_NE(ciclo.envios[0].config_ini.find("[Tempo]\r\nMinutos=30"), std::string::npos);
    EXPECT_EQ(LerIni("Estacao", "Data"), "10/05/2024");
    EXPECT_EQ(TOrvek_UpdateConfig::GetInstance().CNPJ(), "11222333000181");
    EXPECT_NE(LerIni("Geral", "CNPJ"), "<ausente>");

    // Log mails carry the connection, never its password.
    EXPECT_EQ(ciclo.extraTexto, "DriverID=PG\r\nServer=127.0.0.1\r\nUser_Name=u");
    // The timer now runs at [Tempo] Minutos.
    EXPECT_EQ(Servico().Timer1().interval(), 1800000ms);
}

TEST_F(UpdateServiceTest, StageConditions)
{
    struct Linha {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> ini;
        Chamadas presentes;
        Chamadas ausentes;
    } linhas[] = {
        {"SQLite: no cadsys read, module pointed at SQLite",
         {{"Banco", "1"}},
         {"ConfigurarDM", "AtualizaPacotes"},
         {"BuscarCNPJPrincipal"}},
        {"no product folders", {{"PDVORVEK", ""}, {"Veltra", ""}}, {"EnviarEstacao"}, {"AtualizarPDV", "AtualizarVeltra"}},
        {"local network: only the server's VELTRA.exe is read",
         {{"Origem", "1"}},
         {"PastaServerVeltra", "RetornarVersaoDataExe", "AtualizaPacotes"},
         {"AtualizarVeltra"}},
        {"reported today already", {{"Data", "10/05/2024"}}, {"AtualizaPacotes"}, {"EnviarEstacao"}},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.nome);
        SetUp();
        ciclo = FakeCicloAtualizacao();
        servico.reset();
        root.writeFile("C:\\REZ7\\VELTRA\\SERVER\\ATUALIZA\\VELTRA.exe", "MZ");
        for (const auto& [chave, valor] : l.ini) {
            const std::string k = chave;
            Ini(k == "Banco" || k == "Origem" ? "Geral" : k == "Data" ? "Estacao" : "Pasta", chave, valor);
        }
        Executar();
        for (const std::string& m : l.presentes)
            EXPECT_TRUE(ciclo.chamou(m)) << m;
        for (const std::string& m : l.ausentes)
            EXPECT_FALSE(ciclo.chamou(m)) << m;
        EXPECT_TRUE(ciclo.logs.empty()) << ciclo.logs.front().texto;
        EXPECT_EQ(ciclo.metodos().back(), "Desconectar");
    }
    // The SQLite row's detail: the module is pointed at "SQLite".
    SetUp();
    ciclo = FakeCicloAtualizacao();
    servico.reset();
    Ini("Geral", "Banco", "1");
    Executar();
    EXPECT_EQ(ciclo.chamadas[1].arg, "SQLite");
    EXPECT_TRUE(ciclo.registros.empty());
}

TEST_F(UpdateServiceTest, LocalNetworkRefreshesVersionsWithoutARow)
{
    Ini("Geral", "Origem", "1");
    root.writeFile("C:\\REZ7\\VELTRA\\SERVER\\ATUALIZA\\VELTRA.exe", "MZ");
    Executar();
    const auto& config = TOrvek_UpdateConfig::GetInstance();
    EXPECT_EQ(config.versao_veltra, "9.9.9.9");
    EXPECT_EQ(config.dt_veltra, 45002);
    EXPECT_TRUE(ciclo.registros.empty());

    // Without the server's file nothing is read.
    ciclo = FakeCicloAtualizacao();
    std::filesystem::remove(root.native("C:\\REZ7\\VELTRA\\SERVER\\ATUALIZA\\VELTRA.exe"));
    Executar();
    EXPECT_TRUE(ciclo.chamou("PastaServerVeltra"));
    EXPECT_FALSE(ciclo.chamou("RetornarVersaoDataExe"));
}

TEST_F(UpdateServiceTest, ConnectionFailureCounters)
{
    struct Linha {
        const char* nome;
        int banco, falhaPG, falhaSQLite;
        bool comConfigDb;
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
        TearDown();
        SetUp();
        ciclo = FakeCicloAtualizacao();
        servico.reset();
        std::filesystem::remove(root.native(TOrvekSistemasUpdateService::kConfigLog));
        std::filesystem::remove(root.native(TOrvekSistemasUpdateService::kConfigDb));
        Ini("Geral", "Banco", std::to_string(l.banco));
        Ini("Geral", "FalhaPG", std::to_string(l.falhaPG));
        Ini("Geral", "FalhaSQLite", std::to_string(l.falhaSQLite));
        if (l.comConfigDb)
            root.writeFile(TOrvekSistemasUpdateService::kConfigDb, std::string("SQLite format 3\0dados", 21));
        ciclo.erroConexao = "could not connect to server: Connection refused";
        Executar();

        EXPECT_EQ(LerIni("Geral", "Banco"), l.bancoDepois);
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
        ASSERT_EQ(ciclo.logs.size(), 1u);
        EXPECT_TRUE(ciclo.logs[0].email);
        EXPECT_EQ(Local(ciclo.logs[0].texto), "Conectar ao Banco de dados");
        EXPECT_NE(ciclo.logs[0].texto.find("\r\ncould not connect to server: Connection refused"), std::string::npos);
    }
}

TEST_F(UpdateServiceTest, UnknownDatabaseSavesNothingAndSuccessResetsNoCounter)
{
    Ini("Geral", "Banco", "2");
    const std::string antes = orvek::testing::readFile(IniNativo());
    ciclo.erroConexao = "sem banco";
    Executar();
    EXPECT_EQ(orvek::testing::readFile(IniNativo()), antes);
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_TRUE(ciclo.logs[0].email);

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
        TearDown();
        SetUp();
        ciclo = FakeCicloAtualizacao();
        servico.reset();
        ciclo.falhas[l.falha] = "falhou";
        Executar();
        ASSERT_EQ(ciclo.logs.size(), 1u);
        EXPECT_EQ(Local(ciclo.logs[0].texto), l.local);
        EXPECT_EQ(ciclo.logs[0].email, l.email);
        EXPECT_NE(ciclo.logs[0].texto.find("\r\nfalhou"), std::string::npos);
        EXPECT_TRUE(ciclo.chamou("AtualizaPacotes"));
        EXPECT_EQ(ciclo.metodos().back(), "Desconectar");
    }
    // A failed cadsys read empties the CNPJ, so no station report is sent.
    TearDown();
    SetUp();
    ciclo = FakeCicloAtualizacao();
    servico.reset();
    ciclo.falhas["BuscarCNPJPrincipal"] = "falhou";
    Executar();
    EXPECT_EQ(TOrvek_UpdateConfig::GetInstance().CNPJ(), "");
    EXPECT_FALSE(ciclo.chamou("EnviarEstacao"));
    EXPECT_EQ(LerIni("Estacao", "Data"), "09/05/2024");
}

TEST_F(UpdateServiceTest, RowAndPackageErrorsAreReportedAndTheCycleGoesOn)
{
    ciclo.pdvAtualizado = true;
    ciclo.erroGravarAtualizacao = "value too long for type character varying(7)";
    ciclo.errosPacotes = {"[AtualizaPacoteBD] não foi possivel baixar pacote: x.zip", "segunda linha"};
    Executar();
    ASSERT_EQ(ciclo.logs.size(), 2u);
    EXPECT_EQ(Local(ciclo.logs[0].texto),
              "Atualiza PDV [ERRO] Ao Gravar Registro de Atualizacao no Banco de dados (PDVORVEK)");
    EXPECT_NE(ciclo.logs[0].texto.find("varying(7)"), std::string::npos);
    EXPECT_EQ(Local(ciclo.logs[1].texto), "[AtualizaPacotes][ERRO] Atualiza Pacotes");
    EXPECT_NE(ciclo.logs[1].texto.find("x.zip\r\nsegunda linha"), std::string::npos);
    EXPECT_TRUE(ciclo.logs[1].email);
}

TEST_F(UpdateServiceTest, AnEscapingExceptionRunsTheClosingStepsThenReportsTheLastStage)
{
    ciclo.falhas["AtualizaPacotes"] = "pacote quebrado";
    Executar();
    const Chamadas m = ciclo.metodos();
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
    EXPECT_EQ(Local(ciclo.logs[0].texto), "Grava Fim Estação BD");

    // Raised by the hand-over, outside the protected section: no closing steps.
    TearDown();
    SetUp();
    ciclo = FakeCicloAtualizacao();
    servico.reset();
    ciclo.falhas["AtualizarVersaoAPP"] = "api fora";
    Executar();
    EXPECT_EQ(ciclo.metodos(), (Chamadas{"AtualizarVersaoAPP"}));
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_EQ(Local(ciclo.logs[0].texto), "[Executar][ERRO] Atualizar Versão APP");
}

TEST_F(UpdateServiceTest, TheHandOverReportsThroughTheServicesStatusReport)
{
    ciclo.relatarNaEntrega = true;
    Executar();
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_TRUE(ciclo.logs[0].email);
    EXPECT_EQ(Local(ciclo.logs[0].texto), "Atualizar Versão APP");
    EXPECT_EQ(ciclo.logs[0].texto.substr(0, 13), "Timer Tempo: ");
    EXPECT_EQ(ciclo.metodos().back(), "Desconectar"); // the cycle goes on
}

TEST_F(UpdateServiceTest, StatusReportLines)
{
    Servico();
    auto& config = TOrvek_UpdateConfig::GetInstance();
    config.SetLocalProc("");
    config.MsgErro = {"um", "", "dois"};
    EXPECT_EQ(Servico().MontarLog(), "Timer Tempo: 1min\r\nTimer Status: Off\r\nPath PDV: C:\\SISTEMAS\\PDVORVEK\\\r\n"
                                     "Path Veltra: C:\\REZ7\\VELTRA\\\r\nPath Atualiza: \r\nServidorIni: \r\num\r\ndois");
    Servico().Timer1().setInterval(1800000ms + 59999ms);
    Servico().Timer1().setEnabled(true);
    config.SetLocalProc("X");
    config.MsgErro.clear();
    const std::string log = Servico().MontarLog();
    EXPECT_EQ(log.substr(0, 38), "Timer Tempo: 30min\r\nTimer Status: On\r\n");
    EXPECT_EQ(log.substr(log.size() - 30), "\r\nPonto Aproximado do Local: X");
}

TEST_F(UpdateServiceTest, StartLogsUnmailedAndTicksAMinuteLaterThenEveryIntervalAfterTheCycle)
{
    std::filesystem::remove(IniNativo()); // first start: the settings file is created
    const auto inicio = relogio->now();
    ASSERT_TRUE(Servico().ServiceStart());
    EXPECT_EQ(Servico().DataIni(), agora);
    EXPECT_TRUE(std::filesystem::is_directory(root.native(TOrvekSistemasUpdateService::kPastaLog)));
    EXPECT_TRUE(std::filesystem::exists(IniNativo()));
    EXPECT_EQ(LerIni("Tempo", "Minutos"), "30");
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_FALSE(ciclo.logs[0].email);
    EXPECT_EQ(ciclo.logs[0].texto.substr(0, 37), "Timer Tempo: 1min\r\nTimer Status: Off\r");
    EXPECT_EQ(Local(ciclo.logs[0].texto), "Service Start");
    EXPECT_EQ(ciclo.metodos(), (Chamadas{"ConfigurarDM"})); // no connection at start
    EXPECT_TRUE(Servico().Timer1().enabled());

    // Each cycle fails to connect (so it reports) and takes 5 s.
    ciclo.erroConexao = "sem banco";
    ciclo.duranteConexao = [this] { relogio->advance(5000ms); };
    std::vector<long long> ciclos;
    for (int i = 0; i < 2; ++i) {
        const size_t antes = ciclo.chamadas.size();
        while (ciclo.chamadas.size() == antes)
            loop.processOnce();
        ciclos.push_back((relogio->now() - inicio).count() - 5000);
        // The report made inside the cycle shows the timer off, at its new interval.
        EXPECT_EQ(ciclo.logs.back().texto.substr(0, 38), "Timer Tempo: 30min\r\nTimer Status: Off\r");
        EXPECT_TRUE(Servico().Timer1().enabled());
    }
    // Ticks at 60 s, then 30 min after the end of the first 5-s cycle.
    EXPECT_EQ(ciclos, (std::vector<long long>{60000, 60000 + 5000 + 1800000}));
}

} // namespace
