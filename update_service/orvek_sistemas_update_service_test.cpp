// Tests of the update service object: the stage walk with its names and
// conditions, the status report and the timer from the start on (failures:
// orvek_sistemas_update_service_falhas_test.cpp).
#include "update_service/orvek_sistemas_update_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/orvek_util_criptografia.h"
#include "platform/deploy_settings.h"
#include "platform/text_codec.h"
#include "update_service/orvek_sistemas_update_service_fixture.h"

namespace {

using orvek::platform::DateTime;
using Chamadas = std::vector<std::string>;
using namespace std::chrono_literals;
using UpdateServiceTest = UpdateServiceFixture;

// Runs whole update cycles, and the service start, against a double that records calls, stage
// labels, logs and station reports, then compares those records, the settings file and the
// configuration singleton with what is expected. The INI values a test needs are written before
// Executar(), which re-reads the settings and runs the cycle on a service built at first use.
// Double, singleton, settings file and fake clock are shared state, so a test with more than one
// scenario must reset whatever would spoil its later checks.
TEST_F(UpdateServiceTest, ConnectedCycleWalksEveryStageInOrderUnderItsName)
{
    ciclo.pdvAtualizado = true;
    ciclo.veltraAtualizado = true;
    Executar();

    // Method and stage label in call order. GravarAtualizacaoBD carries the label of the product
    // stage it follows. Labels are compared byte for byte, so a wording changed in the service
    // must be changed here too.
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
    // An ASSERT, because the loop below indexes chamadas by the expected size and would read past
    // the end of a shorter list.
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
    // SetUp stored 09/05/2024 and the fixture's date is 10/05/2024, so today's report is still
    // due; once it is sent, the file holds the new day.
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
        // Drops the settings singleton and puts the six default keys back, undoing the former
        // row's values. The file itself is not deleted, so other keys a cycle wrote, such as the
        // CNPJ, stay in it.
        SetUp();
        ciclo = FakeCicloAtualizacao();
        servico.reset();
        root.writeFile("C:\\REZ7\\VELTRA\\SERVER\\ATUALIZA\\VELTRA.exe", "MZ");
        for (const auto& [chave, valor] : l.ini) {
            const std::string k = chave;
            // Rows give keys without a section, so it is derived here. A key not named in this
            // line goes to "Pasta"; a row using a key of another section needs its own case.
            Ini(k == "Banco" || k == "Origem" ? "Geral" : k == "Data" ? "Estacao" : "Pasta", chave, valor);
        }
        Executar();
        for (const std::string& m : l.presentes)
            EXPECT_TRUE(ciclo.chamou(m)) << m;
        for (const std::string& m : l.ausentes)
            EXPECT_FALSE(ciclo.chamou(m)) << m;
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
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

TEST_F(UpdateServiceTest, ACnpjTheKeyCannotRestoreReportsTheKeysErrorAndReachesNoStage)
{
    const struct {
        const char* nome;
        std::function<void(const orvek::testing::ScopedOrvekRoot&)> chave;
        const char* erro;
    } casos[] = {
        {"malformed key", [](const auto& r) { r.setDeploy("Seguranca", "Chave", "curta"); },
         "[Seguranca] Chave deve ter 68 caracteres"},
        {"another key", [](const auto& r) { r.setAnotherScramblerKey(); },
         "[Geral] CNPJ não restaura um CNPJ/CPF válido: a chave [Seguranca] Chave de "},
    };
    const std::string chaveCerta = orvek::platform::DeploySettings::required("Seguranca", "Chave").valueOr("");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Recomecar();
        root.setDeploy("Seguranca", "Chave", chaveCerta);
        Ini("Geral", "Banco", "1"); // the CNPJ as the settings file holds it
        Ini("Geral", "CNPJ", TOrvekUtil::Criptografia("C", "11222333000181"));
        caso.chave(root);
        Executar();
        EXPECT_FALSE(ciclo.chamou("AtualizarPDV"));
        EXPECT_FALSE(ciclo.chamou("AtualizarVeltra"));
        EXPECT_FALSE(ciclo.chamou("EnviarEstacao"));
        ASSERT_FALSE(ciclo.logs.empty());
        for (const auto& log : ciclo.logs) {
            EXPECT_TRUE(log.email);
            EXPECT_NE(log.texto.find("CNPJ não restaurado: "), std::string::npos) << log.texto;
            EXPECT_NE(log.texto.find(caso.erro), std::string::npos) << log.texto;
            EXPECT_EQ(log.texto.find("Informe o CNPJ"), std::string::npos) << log.texto;
        }
    }
}

TEST_F(UpdateServiceTest, AStartUnderAnotherScramblerKeyIsRefusedNamingEachValue)
{
    const std::u16string chave = TOrvekUtil::ChaveCriptografia().valueOr(u"");
    auto embaralhar = [&](const char16_t* texto) {
        return orvek::platform::utf16ToUtf8(TOrvekUtil::EmbaralharComChave(texto, chave, 0));
    };
    const std::string servidorIni = "C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI";
    root.writeFile(servidorIni, "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n[PGSQL]\r\nServer=h\r\nUser=" +
                                    embaralhar(u"postgres") + "\r\nPassword=" + embaralhar(u"senha-do-banco") + "\r\n");
    Ini("Geral", "CNPJ", embaralhar(u"11222333000181"));
    root.setAnotherScramblerKey();

    EXPECT_FALSE(Servico().ServiceStart());
    const std::string motivo = Servico().MotivoFalhaPartida();
    for (const std::string& valor : {"\"" + std::string(TOrvek_UpdateConfig::kConfigIni) + "\": [Geral] CNPJ não restaura",
                                     "\"" + servidorIni + "\": [PGSQL] User não restaura um texto legível",
                                     "\"" + servidorIni + "\": [PGSQL] Password não restaura um texto legível"})
        EXPECT_NE(motivo.find(valor), std::string::npos) << valor << "\n" << motivo;
    EXPECT_EQ(motivo.find("postgres"), std::string::npos) << motivo;
    EXPECT_FALSE(Servico().Timer1().enabled());
    EXPECT_TRUE(ciclo.metodos().empty()); // not even the data module
    ASSERT_EQ(ciclo.logs.size(), 1u);
    EXPECT_FALSE(ciclo.logs[0].email); // as every start-time deployment check
    EXPECT_NE(ciclo.logs[0].texto.find("[PGSQL] User"), std::string::npos) << ciclo.logs[0].texto;
}

TEST_F(UpdateServiceTest, LocalNetworkRefreshesVersionsWithoutARow)
{
    Ini("Geral", "Origem", "1");
    root.writeFile("C:\\REZ7\\VELTRA\\SERVER\\ATUALIZA\\VELTRA.exe", "MZ");
    Executar();
    const auto& config = TOrvek_UpdateConfig::GetInstance();
    // The file holds just the two bytes "MZ", so this version comes from the double and not from
    // the file.
    EXPECT_EQ(config.versao_veltra, "9.9.9.9");
    EXPECT_EQ(config.dt_veltra, 45002);
    EXPECT_TRUE(ciclo.registros.empty());

    // Without the server's file nothing is read.
    ciclo = FakeCicloAtualizacao();
    std::filesystem::remove(root.native("C:\\REZ7\\VELTRA\\SERVER\\ATUALIZA\\VELTRA.exe"));
    Executar();
    // The folder is still asked for; it is the missing file that stops the version from being
    // read.
    EXPECT_TRUE(ciclo.chamou("PastaServerVeltra"));
    EXPECT_FALSE(ciclo.chamou("RetornarVersaoDataExe"));
}

TEST_F(UpdateServiceTest, TheHandOverReportsThroughTheServicesStatusReport)
{
    // Makes the double report during the hand-over, which belongs to the first stage; hence the
    // place expected in the report.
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
    // An empty place leaves the "Ponto Aproximado" line out. The empty MsgErro entry is dropped
    // too, so "um" and "dois" end up on adjoining lines.
    config.SetLocalProc("");
    config.MsgErro = {"um", "", "dois"};
    EXPECT_EQ(Servico().MontarLog(), "Timer Tempo: 1min\r\nTimer Status: Off\r\nPath PDV: C:\\SISTEMAS\\PDVORVEK\\\r\n"
                                     "Path Veltra: C:\\REZ7\\VELTRA\\\r\nPath Atualiza: \r\nServidorIni: \r\num\r\ndois");
    // 1859999 ms is one millisecond short of 31 minutes and is reported as 30min: minutes are cut
    // off, not rounded.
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
    // Moving the clock inside the connection gives the cycle a length, which separates an interval
    // counted from the end of a cycle from one counted from its start.
    ciclo.duranteConexao = [this] { relogio->advance(5000ms); };
    std::vector<long long> ciclos;
    for (int i = 0; i < 2; ++i) {
        const size_t antes = ciclo.chamadas.size();
        while (ciclo.chamadas.size() == antes)
            loop.processOnce();
        // Taking off the 5000 ms spent connecting leaves the moment of the tick. The first cycle
        // ends at 65000, giving 60000; the timer then fires at 1865000 and the second ends at
        // 1870000, giving 1865000.
        ciclos.push_back((relogio->now() - inicio).count() - 5000);
        // The report made inside the cycle shows the timer off, at its new interval.
        EXPECT_EQ(ciclo.logs.back().texto.substr(0, 38), "Timer Tempo: 30min\r\nTimer Status: Off\r");
        // The timer is on again although the connection failed, so a failed cycle does not stop
        // the later ones.
        EXPECT_TRUE(Servico().Timer1().enabled());
    }
    // Ticks at 60 s, then 30 min after the end of the first 5-s cycle.
    EXPECT_EQ(ciclos, (std::vector<long long>{60000, 60000 + 5000 + 1800000}));
}

} // namespace
