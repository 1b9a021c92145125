// Tests of the queue service object: the timer on a fake clock, the mode gate,
// the queue pass with its retry limit against a real SMTP server and a real
// Transmissoes.db, and the log texts.
#include "fiscal_mail_service/orvek_fiscal_fila.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "fiscal_mail_service/conexao.h"
#include "fiscal_mail_service/embaralhado_fixo_teste.h"
#include "fiscal_mail_service/erro_restauracao.h"
#include "fiscal_mail_service/transmissoes_fixture.h"
#include "platform/deploy_settings.h"
#include "platform/stop_request.h"
#include "testing/fake_loop_clock.h"
#include "testing/refused_port.h"
#include "testing/smtp_peer.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::DatabaseConnection;
using orvek::platform::Millis;
using orvek::testing::SmtpPeer;
using transmissoes_fixture::EmailFila;

// Drives the service object pass by pass: fila() builds it on first use with a fake clock, the
// fixture's database connection and a log that collects into logs. The tests write the two
// settings files under the fixture's root, put rows into the Emails table, run a tick or Ck_Email,
// then compare the log entries, the stored row states and the messages the SMTP peer received. A
// test that needs another connection must set m_conexao before its first call of fila().
constexpr const char* kIniDll = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini";
constexpr const char* kIniKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.ini";

class OrvekFiscalFilaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        b.versao23();
        m_cert = orvek::testing::makeSelfSignedCertificate(b.root.root() / "cert");
        b.root.setDeploy("Seguranca", "ArquivoCA", m_cert.certFile.string());
        // Each test starts in mode 0, the queue mode; those about other modes write the file
        // again.
        modo("0");
    }
    void TearDown() override { LiberarConexao(); }

    void modo(const std::string& pValor) { b.root.writeFile(kIniDll, "[EMAIL]\r\nEmail_Modo_Envio=" + pValor + "\r\n"); }
    TOrvekFiscalFila& fila()
    {
        if (!m_fila)
            m_fila = std::make_unique<TOrvekFiscalFila>(
                loop, m_conexao ? m_conexao : TObterConexao([this]() -> DatabaseConnection& { return b.servico; }),
                [this](const std::string& pMsg) {
                    logs.push_back(pMsg);
                    if (m_aoRegistrar)
                        m_aoRegistrar();
                    if (m_duracaoDoLog.count() > 0)
                        relogio->advance(m_duracaoDoLog);
                });
        return *m_fila;
    }
    // How many log entries start with pTexto.
    int logsCom(const std::string& pTexto) const
    {
        int n = 0;
        for (const std::string& l : logs)
            n += l.rfind(pTexto, 0) == 0;
        return n;
    }

    transmissoes_fixture::BancoTransmissoes b;
    orvek::testing::SelfSignedCertificate m_cert;
    std::shared_ptr<orvek::testing::FakeLoopClock> relogio = std::make_shared<orvek::testing::FakeLoopClock>();
    orvek::platform::EventLoop loop{relogio};
    std::vector<std::string> logs;
    TObterConexao m_conexao;
    Millis m_duracaoDoLog{0};
    std::function<void()> m_aoRegistrar; // run after each log entry
    std::unique_ptr<TOrvekFiscalFila> m_fila;
};

TEST_F(OrvekFiscalFilaTest, TheFirstPassComesFiveSecondsAfterStartThenMinutesAfterTheEndOfEachPass)
{
    b.root.writeFile(kIniKit, "[Tempo]\r\nEmail=2\r\n");
    // This text is no SQLite database, so the schema upkeep fails and each pass makes one log
    // entry.
    std::ofstream(b.arquivo(), std::ios::trunc) << "não é um banco de dados";
    m_duracaoDoLog = Millis(30000); // each pass "takes" 30 s: it logs the broken database
    // Read before the object exists, so the first 5000 ms are counted from here.
    const Millis inicio = relogio->now();
    fila();
    // Checked before ServiceStart is called, which shows that the constructor alone arms the
    // timer.
    EXPECT_TRUE(fila().Timer2().enabled());
    EXPECT_TRUE(fila().ServiceStart());
    EXPECT_TRUE(fs::is_directory(b.root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update")));

    ASSERT_TRUE(loop.processOnce());
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ((relogio->now() - inicio).count(), 5000 + 30000);
    // Email=2 was read at the end of the first pass: 2 * 60 * 1000 = 120000 ms.
    EXPECT_EQ(fila().Timer2().interval().count(), 120000);
    EXPECT_TRUE(fila().Timer2().enabled());

    ASSERT_TRUE(loop.processOnce());
    EXPECT_EQ(logs.size(), 2u);
    // 5 s, the first pass, two minutes counted from its end, the second pass.
    EXPECT_EQ((relogio->now() - inicio).count(), 5000 + 30000 + 120000 + 30000);
}

TEST_F(OrvekFiscalFilaTest, ADeploymentThePassesCannotWorkWithIsRefusedAtStart)
{
    const struct {
        const char* name;
        const char* secao;
        const char* chave;
        const char* valor;
        std::string esperado;
    } rows[] = {
        {"no scrambler key", "Seguranca", "Chave", "", "[Seguranca] Chave"},
        {"no log-mail host", "EmailLog", "Host", "", "[EmailLog] Host não informada"},
        {"missing CA file", "Seguranca", "ArquivoCA", "C:\\nao\\ca.pem", "[Seguranca] ArquivoCA"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        orvek::testing::ScopedOrvekRoot raiz;
        raiz.setDeploy(row.secao, row.chave, row.valor);
        logs.clear();
        EXPECT_FALSE(fila().ServiceStart());
        EXPECT_NE(fila().MotivoFalhaPartida().find(row.esperado), std::string::npos) << fila().MotivoFalhaPartida();
        EXPECT_NE(fila().MotivoFalhaPartida().find(orvek::platform::DeploySettings::nativePath().string()),
                  std::string::npos);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0], "[ServiceStart] " + fila().MotivoFalhaPartida());
    }
    {
        // Two problems: a line each, as the service host and orvek-sc show them.
        orvek::testing::ScopedOrvekRoot raiz;
        raiz.setDeploy("EmailLog", "Host", "");
        raiz.setDeploy("EmailLog", "Destinatario", "");
        EXPECT_FALSE(fila().ServiceStart());
        const std::string& motivo = fila().MotivoFalhaPartida();
        const auto quebra = motivo.find('\n');
        ASSERT_NE(quebra, std::string::npos) << motivo;
        EXPECT_NE(motivo.substr(0, quebra).find("[EmailLog] Host"), std::string::npos) << motivo;
        EXPECT_NE(motivo.substr(quebra + 1).find("[EmailLog] Destinatario"), std::string::npos) << motivo;
        EXPECT_EQ(motivo.find('\n', quebra + 1), std::string::npos) << motivo;
    }
    EXPECT_TRUE(fila().ServiceStart());
    EXPECT_EQ(fila().MotivoFalhaPartida(), "");
}

TEST_F(OrvekFiscalFilaTest, AnotherScramblerKeyIsSaidAtStartAndNeverSendsOrGivesUpAQueuedMail)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    for (const char* guid : {"1", "2"}) {
        EmailFila e;
        e.guid = guid;
        e.porta = peer.port();
        b.inserir(e);
    }
    b.sql("UPDATE Emails SET senha = '" + EmbaralhadoFixo("segredo") + "'");
    b.root.writeFile(kIniDll, "[EMAIL]\r\nSenhaSMTP=" + EmbaralhadoFixo("segredo") + "\r\nEmail_Modo_Envio=0\r\n");
    ASSERT_TRUE(fila().ServiceStart());
    b.root.setAnotherScramblerKey();

    // At start: the library's own SMTP password shows the key does not match.
    EXPECT_FALSE(fila().ServiceStart());
    const std::string motivo = fila().MotivoFalhaPartida();
    EXPECT_EQ(motivo.rfind(std::string("\"") + kIniDll + "\": [EMAIL] SenhaSMTP não restaura um texto legível", 0),
              0u)
        << motivo;
    EXPECT_NE(motivo.find("não confere"), std::string::npos) << motivo;
    EXPECT_EQ(logs, (std::vector<std::string>{"[ServiceStart] " + motivo}));

    // Should it run all the same: each cause is logged once, no row is sent
    // or counted toward giving it up, however many passes come.
    logs.clear();
    for (int passe = 0; passe < 3; ++passe)
        fila().Timer2Timer();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logsCom("[ModoEnvioEmail] Erro: Não Foi Possível Ler em "), 1) << logs[0];
    EXPECT_EQ(logsCom("Erro ao Enviar Email do GUID(1): \"" + std::string(b.kArquivo) + "\": [Emails] senha"), 1)
        << logs[1];
    EXPECT_EQ(b.estado("1"), "G/1/0");
    EXPECT_EQ(b.estado("2"), "G/1/0");
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_FALSE(b.servico.connected());
}

TEST_F(OrvekFiscalFilaTest, AConnectionLoginThatDoesNotRestoreIsLoggedOnce)
{
    const std::string motivo = "\"C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI\": [PGSQL] User não restaura";
    m_conexao = [&]() -> DatabaseConnection& { throw TErroRestauracao(motivo); };
    for (int passe = 0; passe < 3; ++passe)
        fila().Timer2Timer();
    EXPECT_EQ(logs, (std::vector<std::string>{"Erro Ck_Email.ValidarBancoDLL: " + motivo}));
}

TEST_F(OrvekFiscalFilaTest, TheIntervalComesFromTheSettingsWithinBounds)
{
    // Mode 1 ends Ck_Email at its gate, so a tick here only reads the interval.
    modo("1");
    // 0 and -4 lie below 1 and give 5 minutes, 300000 ms, as do a missing file and a text that is
    // no number. 35791 is the largest value kept; 35792 and 2147483647 are both cut down to it.
    struct Row {
        const char* email; // nullptr: no settings file
        long long ms;
    } rows[] = {
        {nullptr, 300000}, {"2", 120000}, {"0", 300000}, {"-4", 300000}, {"abc", 300000},
        {"35791", 35791LL * 60000}, {"35792", 35791LL * 60000}, {"2147483647", 35791LL * 60000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.email ? row.email : "no file");
        // Removed first, so that a file left by the row before cannot answer for this one.
        fs::remove(b.root.native(kIniKit));
        if (row.email)
            b.root.writeFile(kIniKit, std::string("[Tempo]\r\nEmail=") + row.email + "\r\n");
        fila().Timer2Timer();
        EXPECT_EQ(fila().Timer2().interval().count(), row.ms);
        EXPECT_TRUE(fila().Timer2().enabled());
    }
    // The file the reader made when there was none, and nothing logged.
    EXPECT_TRUE(logs.empty());
}

TEST_F(OrvekFiscalFilaTest, OnlyQueueModeTouchesTheDatabase)
{
    fs::remove(b.arquivo());
    for (const char* m : {"1", "7", "-1"}) {
        SCOPED_TRACE(m);
        modo(m);
        fila().Timer2Timer();
        EXPECT_FALSE(fs::exists(b.arquivo()));
    }
    fs::remove(b.root.native(kIniDll)); // no file: the key's default, 1
    fila().Timer2Timer();
    EXPECT_FALSE(fs::exists(b.arquivo()));
    EXPECT_TRUE(logs.empty());

    modo("0");
    fila().Timer2Timer();
    EXPECT_EQ(b.versao(), 23);
    EXPECT_TRUE(logs.empty());
    EXPECT_FALSE(b.servico.connected());

    // A password that cannot be restored (no scrambler key) is logged once
    // while the service runs, and the mode is still the file's: the library
    // sends by itself, so the queue is left alone; in mode 0 it is worked.
    fs::remove(b.arquivo());
    b.root.setDeploy("Seguranca", "Chave", "");
    logs.clear();
    for (const char* m : {"1", "0"}) {
        SCOPED_TRACE(m);
        b.root.writeFile(kIniDll, std::string("[EMAIL]\r\nSenhaSMTP=0A1B2C\r\nEmail_Modo_Envio=") + m + "\r\n");
        fila().Timer2Timer();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logsCom("[ModoEnvioEmail] Erro: Não Foi Possível Ler em "), 1) << logs[0];
        EXPECT_EQ(fs::exists(b.arquivo()), std::string(m) == "0");
    }
    EXPECT_EQ(b.versao(), 23);
}

TEST_F(OrvekFiscalFilaTest, APassSendsOldestFirstCountsFailuresAndGivesUpAtTheLimit)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    orvek::testing::RefusedPort fechada;
    auto linha = [&](const char* guid, const char* data, int porta) {
        EmailFila e;
        e.guid = guid;
        e.data = data;
        e.porta = porta;
        e.assunto = guid;
        return e;
    };
    b.inserir(linha("novo", "2024-06-02 10:00:00", peer.port()));
    b.inserir(linha("antigo", "2024-06-01 10:00:00", peer.port()));
    EmailFila semData = linha("sem data", "", peer.port());
    b.inserir(semData);
    b.sql("UPDATE Emails SET data = NULL WHERE guid = 'sem data'");
    b.inserir(linha("falha", "2024-06-01 09:00:00", fechada.port()));
    EmailFila limite = linha("no limite", "2024-06-01 09:00:00", fechada.port());
    limite.tentativas = 50;
    b.inserir(limite);
    EmailFila incompleto = linha("incompleto", "2024-06-01 09:00:00", 0);
    b.inserir(incompleto);
    EmailFila enviado = linha("enviado", "2024-06-01 09:00:00", peer.port());
    enviado.situacao = "E";
    b.inserir(enviado);

    fila().Ck_Email();

    std::vector<std::string> assuntos;
    for (const auto& m : peer.messages())
        assuntos.push_back(m.subject);
    EXPECT_EQ(assuntos, (std::vector<std::string>{"sem data", "antigo", "novo"}));
    EXPECT_EQ(b.estado("novo"), "E/0/0");
    EXPECT_EQ(b.estado("falha"), "G/1/1");
    EXPECT_EQ(b.estado("no limite"), "F/1/50");
    EXPECT_EQ(b.estado("incompleto"), "X/1/1"); // parked by the sender, still counted
    EXPECT_EQ(b.estado("enviado"), "E/1/0");
    EXPECT_EQ(logs.size(), 3u);
    EXPECT_EQ(logsCom("Erro ao Enviar Email do GUID(falha): "), 1);
    EXPECT_EQ(logsCom("Erro ao Enviar Email do GUID(no limite): "), 1);
    EXPECT_EQ(logsCom("Erro ao Enviar Email do GUID(incompleto): Faltam os dados de configuração da conta de envio"), 1);
    EXPECT_FALSE(b.servico.connected());

    // Nothing is queued but the failing row: the next pass tries only it.
    fila().Ck_Email();
    EXPECT_EQ(peer.messages().size(), 3u);
    EXPECT_EQ(b.estado("falha"), "G/1/2");
    EXPECT_EQ(logs.size(), 4u);
}

TEST_F(OrvekFiscalFilaTest, AMailToAServerThatStaysDownIsTriedFiftyOneTimesAndNeverMarkedSent)
{
    orvek::testing::RefusedPort fechada;
    EmailFila e;
    e.porta = fechada.port();
    b.inserir(e);
    for (int passe = 1; passe <= 50; ++passe)
        fila().Ck_Email();
    EXPECT_EQ(b.estado(e.guid), "G/1/50");
    fila().Ck_Email();
    EXPECT_EQ(b.estado(e.guid), "F/1/50");
    fila().Ck_Email();
    EXPECT_EQ(logs.size(), 51u);
    EXPECT_EQ(b.numero("SELECT count(*) FROM Emails"), 1);
}

TEST_F(OrvekFiscalFilaTest, ASchemaFailureIsOneEntryAndTheTimerComesBack)
{
    // The same bytes are compared at the end, to show that a failed upkeep leaves the file as it
    // was.
    const std::string lixo(8192, '\x7f');
    std::ofstream(b.arquivo(), std::ios::binary | std::ios::trunc) << lixo;
    fila().Timer2Timer();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logsCom("Erro Ck_Email.ValidarBancoDLL: "), 1) << logs[0];
    EXPECT_TRUE(fila().Timer2().enabled());
    EXPECT_EQ(orvek::testing::readFile(b.arquivo()), lixo);
}

TEST_F(OrvekFiscalFilaTest, ARefusedRebuildIsLoggedOnceAndTheQueueIsStillWorked)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    b.sql("DROP TABLE Notas; DROP TABLE VersaoBD;");
    b.sql(std::string(EsquemaTransmissoes::kCriarNotas18) + "; ALTER TABLE Notas ADD COLUMN protocolo VARCHAR(20);");
    for (int passe = 0; passe < 3; ++passe) {
        EmailFila e;
        e.guid = "e" + std::to_string(passe);
        e.porta = peer.port();
        b.inserir(e);
        fila().Timer2Timer();
        EXPECT_EQ(b.estado(e.guid), "E/0/0");
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("Ck_Email.ValidarBancoDLL: Ao Verificar BD a tabela Notas tem a coluna \"protocolo\"", 0),
              0u)
        << logs[0];
    EXPECT_EQ(b.versao(), 18);
}

TEST_F(OrvekFiscalFilaTest, AStopEndsThePassBetweenTwoRows)
{
    orvek::testing::RefusedPort fechada;
    for (const char* guid : {"1", "2", "3"}) {
        EmailFila e;
        e.guid = guid;
        e.data = std::string("2024-06-0") + guid + " 10:00:00";
        e.porta = fechada.port();
        b.inserir(e);
    }
    // The stop comes while the first row is being handled.
    fila();
    m_aoRegistrar = [] { orvek::platform::requestStop(); };
    fila().Ck_Email();
    orvek::platform::resetStopRequest();
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ(b.estado("1"), "G/1/1");
    EXPECT_EQ(b.estado("2"), "G/1/0");
    EXPECT_EQ(b.estado("3"), "G/1/0");
    EXPECT_FALSE(b.servico.connected());

    m_aoRegistrar = nullptr;
    fila().Ck_Email();
    EXPECT_EQ(b.estado("3"), "G/1/1");
}

TEST_F(OrvekFiscalFilaTest, FailuresOfTheConnectionAndOfTheWriteBackAreLogged)
{
    int pedidos = 0;
    m_conexao = [&]() -> DatabaseConnection& {
        if (++pedidos == 2)
            throw std::runtime_error("sem conexão");
        return b.servico;
    };
    fila().Timer2Timer();
    EXPECT_EQ(logs, (std::vector<std::string>{"Erro Ck_Email TConexao.GetConexao: sem conexão"}));

    // A count that is no number: the write-back raises and leaves the pass.
    orvek::testing::RefusedPort fechada;
    EmailFila e;
    e.porta = fechada.port();
    b.inserir(e);
    b.sql("UPDATE Emails SET Tentativas = 'muitas'");
    logs.clear();
    fila().Timer2Timer();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logsCom("Erro ao Enviar Email do GUID({A1}): "), 1);
    EXPECT_EQ(logsCom("Erro ao #1-Verificar Email: "), 1) << logs[1];
    EXPECT_FALSE(b.servico.connected());
    EXPECT_TRUE(fila().Timer2().enabled());
    EXPECT_EQ(b.texto("SELECT SituacaoEnvio || Tentativas FROM Emails"), "Gmuitas");
}

TEST_F(OrvekFiscalFilaTest, TheServiceFindsTheFiscalDatabaseThroughItsOwnConnection)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    EmailFila e;
    e.porta = peer.port();
    b.inserir(e);
    m_conexao = ConexaoServico::Obter;
    // This replaces the whole file that SetUp wrote, so the mode has to be given again beside the
    // database path.
    b.root.writeFile(kIniDll, "[EMAIL]\r\nEmail_Modo_Envio=0\r\n[BDSQLite]\r\nBanco=" +
                                  std::string(transmissoes_fixture::BancoTransmissoes::kArquivo) + "\r\n");
    fila().Timer2Timer();
    EXPECT_TRUE(logs.empty()) << logs[0];
    EXPECT_EQ(b.estado(e.guid), "E/0/0");
    EXPECT_EQ(peer.messages().size(), 1u);
}

} // namespace
