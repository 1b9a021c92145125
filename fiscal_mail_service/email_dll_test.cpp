// Tests of the queued e-mail sender against a real SMTP server on 127.0.0.1
// and a real Transmissoes.db.
#include "fiscal_mail_service/email_dll.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

#include "fiscal_mail_service/embaralhado_fixo_teste.h"
#include "fiscal_mail_service/erro_restauracao.h"
#include "fiscal_mail_service/transmissoes_fixture.h"
#include "testing/fake_mail_transport.h"
#include "testing/refused_port.h"
#include "testing/smtp_peer.h"

namespace {

using orvek::platform::DatabaseConnection;
using orvek::testing::SmtpPeer;
using transmissoes_fixture::EmailFila;

// Each test writes queue rows through b, runs TEmailDLL over b.servico and reads the outcome from
// two sides: b.estado for the row, and the SMTP peer or a fake transport for what went out. A row
// inserted with EmailFila's defaults is complete and reads G/1/0; a successful send makes it
// E/0/0, since one update writes both SituacaoEnvio and a false SyncBD.
class EmailDLLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        b.versao23();
        m_cert = orvek::testing::makeSelfSignedCertificate(b.root.root() / "cert");
        b.root.setDeploy("Seguranca", "ArquivoCA", m_cert.certFile.string());
    }
    // enviar on guid; "" or the message it raised.
    std::string enviar(const std::string& pGuid)
    {
        // The return type is spelled out because a plain lambda would deduce a value, and enviar
        // keeps a pointer to the connection it gets.
        TEmailDLL email([this]() -> DatabaseConnection& { return b.servico; });
        email.GUID(pGuid);
        try {
            email.enviar(false, false);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // Also reached when the row was not queued and nothing was sent, so callers check estado
        // or the peer as well.
        return "";
    }
    EmailFila para(const SmtpPeer& pPeer) const
    {
        EmailFila e;
        e.porta = pPeer.port();
        return e;
    }

    transmissoes_fixture::BancoTransmissoes b;
    orvek::testing::SelfSignedCertificate m_cert;
};

TEST_F(EmailDLLTest, SendsTheQueuedMessageAndMarksTheRowSent)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    EmailFila e = para(peer);
    e.resposta = "resposta@orvek.test";
    e.assunto = "NF-e 123 emitida";
    e.destinos = {"cliente@orvek.test", "contador@orvek.test"};
    e.copias = {"copia@orvek.test"};
    e.corpo = {"<p>Linha 1</p>", "<p>Linha 2</p>"};
    b.root.writeFile("C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\XML\\nota.xml", "<nfe/>");
    b.root.writeFile("C:\\segredo.txt", "não sai");
    e.anexos = {"C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\XML\\nota.xml", "C:\\ORVEKSISTEMAS\\nao_existe.pdf",
                "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\XML\\..\\..\\segredo.txt", "/etc/passwd",
                b.root.native("C:\\segredo.txt").string(), "segredo.txt"};
    b.inserir(e);

    EXPECT_EQ(enviar(e.guid), "");
    EXPECT_EQ(b.estado(e.guid), "E/0/0");
    EXPECT_TRUE(b.servico.connected()); // the pass closes it

    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    const auto& m = mails[0];
    EXPECT_EQ(m.authUser, "envio@orvek.test"); // the scrambled password was restored
    EXPECT_EQ(m.mailFrom, "envio@orvek.test");
    EXPECT_EQ(m.rcptTo, (std::vector<std::string>{"cliente@orvek.test", "contador@orvek.test", "copia@orvek.test"}));
    EXPECT_EQ(m.fromName, "Loja Fiscal");
    EXPECT_EQ(m.subject, "NF-e 123 emitida");
    EXPECT_NE(m.replyTo.find("resposta@orvek.test"), std::string::npos);
    // One Emails_Body row is one line: CRLF between rows, none after the last.
    EXPECT_EQ(m.htmlBody, "<p>Linha 1</p>\r\n<p>Linha 2</p>");
    // Only the existing file named in Windows form inside the kit's drives.
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0], (std::pair<std::string, std::string>{"nota.xml", "<nfe/>"}));

    // Sent once: the row is no longer queued, so a second call sends nothing.
    EXPECT_EQ(enviar(e.guid), "");
    EXPECT_EQ(peer.messages().size(), 1u);
}

// A refused attachment is no error: the mail still goes out, so the attachment count is what tells
// the rows apart.
TEST_F(EmailDLLTest, OnlyARegularFileTheDatabaseOwnerCouldReadIsAttached)
{
    namespace fs = std::filesystem;
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    const std::string xml = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\XML\\";
    b.root.writeFile(xml + "nota.xml", "<nfe/>");
    const fs::path pastaXml = b.root.native(xml);
    const fs::path deploy = b.root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini");
    // Without the file, the two settings rows would pass merely because nothing was there to
    // attach.
    ASSERT_TRUE(fs::exists(deploy));
    // Links planted by whoever can write the fiscal folders: to the kit's
    // secrets, and a folder link on the way to a file that looks harmless.
    fs::create_symlink(deploy, pastaXml / "plantado.xml");
    fs::create_directories(b.root.native("C:\\Outra"));
    b.root.writeFile("C:\\Outra\\nota.xml", "<nfe/>");
    fs::create_directory_symlink(b.root.native("C:\\Outra"), pastaXml / "atalho");
    // A file its owner may not read, and one whose folder they may not pass.
    b.root.writeFile(xml + "fechado.xml", "<nfe/>");
    fs::permissions(pastaXml / "fechado.xml", fs::perms::none);
    b.root.writeFile(xml + "trancada\\nota.xml", "<nfe/>");
    // Read and write without the right to pass: nota.xml is in place but cannot be reached by
    // name. It has to be written before the right is taken away.
    fs::permissions(pastaXml / "trancada", fs::perms::owner_read | fs::perms::owner_write);
    // A plain open of a FIFO for reading blocks until a writer comes, so attaching by name alone
    // could hang the sender here.
    ASSERT_EQ(::mkfifo((pastaXml / "fila.xml").c_str(), 0644), 0);
    b.root.writeFile("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\x.txt", "log");
    // Run as root, the rules must still bind: the files then belong to an
    // account that is not root, as on a station.
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(b.root.root().c_str(), 65534, 65534), 0);
        for (const auto& entrada : fs::recursive_directory_iterator(b.root.root()))
            ASSERT_EQ(::lchown(entrada.path().c_str(), 65534, 65534), 0) << entrada.path();
    }

    const struct {
        const char* name;
        std::string anexo;
        bool anexado;
    } rows[] = {
        {"plain file", xml + "nota.xml", true},
        {"link as the file", xml + "plantado.xml", false},
        {"link as a folder", xml + "atalho\\nota.xml", false},
        {"kit settings", "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini", false},
        {"kit settings in another case", "c:\\orveksistemas\\ORVEK_UPDATE\\orvek_deploy.INI", false},
        {"kit log folder", "C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\x.txt", false},
        {"unreadable for the owner", xml + "fechado.xml", false},
        {"folder the owner cannot pass", xml + "trancada\\nota.xml", false},
        {"FIFO", xml + "fila.xml", false},
        {"folder", "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\XML", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EmailFila e = para(peer);
        e.guid = row.name;
        e.anexos = {row.anexo};
        b.inserir(e);
        EXPECT_EQ(enviar(e.guid), "");
        const auto mails = peer.messages();
        ASSERT_FALSE(mails.empty());
        EXPECT_EQ(mails.back().attachments.size(), row.anexado ? 1u : 0u);
    }
    // An account other than root cannot delete what is inside a folder it may not pass.
    // fechado.xml needs no such step, as deleting a file depends on its folder.
    fs::permissions(pastaXml / "trancada", fs::perms::owner_all);
}

// The fake transport makes the lock start during the send, after the row was read and before the
// "E" write. First the lock ends in time and the write goes through; then it outlasts
// EsperaGravacaoEnviado and the error comes out.
TEST_F(EmailDLLTest, ALockAfterTheSendIsWaitedOutSoTheMailIsNotSentTwice)
{
    // No server is contacted; the port only has to be other than 0, or the row would be parked as
    // incomplete.
    b.inserir(EmailFila{.porta = 25});
    // With 100 ms of busy wait and the 50 ms pause of GravarEnviado a try takes about 150 ms, so
    // the lock of one second is passed after some seven tries, far inside the two-minute limit.
    b.servico.params().set("BusyTimeout", "100");
    auto transporte = std::make_shared<orvek::testing::FakeMailTransport>();
    const auto anterior = TEnviarEmail::DefinirTransportePadrao(transporte);
    // While the server takes the mail, the fiscal library starts a write that
    // holds the database ten times SQLite's busy wait.
    std::thread biblioteca;
    transporte->onSend = [&] {
        std::promise<void> travado;
        biblioteca = std::thread([this, &travado] {
            DatabaseConnection outra;
            outra.params().set("DriverID", "SQLite");
            outra.params().set("Database", transmissoes_fixture::BancoTransmissoes::kArquivo);
            outra.executeScript("BEGIN EXCLUSIVE");
            travado.set_value();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            outra.executeScript("COMMIT");
        });
        // The send may not return before the lock is held, or the "E" write could slip in first
        // and the test would pass without a wait.
        travado.get_future().wait();
    };
    const std::string erro = enviar("{A1}");
    biblioteca.join();
    TEnviarEmail::DefinirTransportePadrao(anterior);
    EXPECT_EQ(erro, "");
    EXPECT_EQ(transporte->sent.size(), 1u);
    EXPECT_EQ(b.estado("{A1}"), "E/0/0");

    // The wait has an end: the row then stays queued and the error is the lock's.
    b.inserir(EmailFila{.guid = "{B2}", .porta = 25});
    DatabaseConnection trava;
    trava.params().set("DriverID", "SQLite");
    trava.params().set("Database", transmissoes_fixture::BancoTransmissoes::kArquivo);
    // Locked only once the send has begun, because enviar must first read the row and its child
    // rows. Nothing releases it until the ROLLBACK below.
    transporte->onSend = [&] { trava.executeScript("BEGIN EXCLUSIVE"); };
    TEnviarEmail::DefinirTransportePadrao(transporte);
    TEmailDLL email([this]() -> DatabaseConnection& { return b.servico; });
    // The tries end at about 100, 250 and 400 ms; the third is past the limit of 300 ms, so its
    // error is passed on.
    email.EsperaGravacaoEnviado = std::chrono::milliseconds(300);
    email.GUID("{B2}");
    try {
        email.enviar(false, false);
        // Not FAIL, which would return at once and leave the fake transport installed for the
        // tests that follow.
        ADD_FAILURE() << "the write was given up without an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    TEnviarEmail::DefinirTransportePadrao(anterior);
    trava.executeScript("ROLLBACK");
    EXPECT_EQ(b.estado("{B2}"), "G/1/0");
}

// ssl starts TLS with the connection, tls upgrades a plain one by STARTTLS. Each row has its own
// peer, so the count of one message stands for that mode alone.
TEST_F(EmailDLLTest, ImplicitTlsAndStartTlsAccounts)
{
    struct Row {
        const char* name;
        SmtpPeer::Mode mode;
        bool ssl, tls;
    } rows[] = {{"ssl", SmtpPeer::Mode::kImplicitTls, true, false},
                {"tls", SmtpPeer::Mode::kStartTls, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmtpPeer peer(row.mode, m_cert, "envio@orvek.test", "segredo");
        EmailFila e = para(peer);
        e.guid = row.name;
        e.ssl = row.ssl;
        e.tls = row.tls;
        b.inserir(e);
        EXPECT_EQ(enviar(e.guid), "");
        EXPECT_EQ(b.estado(e.guid), "E/0/0");
        EXPECT_EQ(peer.messages().size(), 1u);
    }
}

// Missing account data parks the row as "X" before its child rows are read. Missing recipients or
// body raise an error and leave "G"; so does text or a port that the sender refuses.
TEST_F(EmailDLLTest, RowsThatCannotBeSentAreParkedOrStayQueuedWithoutAConnection)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert);
    const std::string kIncompleta = "Faltam os dados de configuração da conta de envio";
    struct Row {
        const char* name;
        std::function<void(EmailFila&)> mudar;
        std::string erro;
        // The large port shows the choice: 4294967296 + 25 cut to 32 bits would be 25, a usable
        // port. enviar makes it -1, which is not 0, so the sender refuses it and the row stays "G"
        // instead of being parked.
        const char* estado;
    } rows[] = {
        {"no host", [](EmailFila& e) { e.host = ""; }, kIncompleta, "X/1/0"},
        {"no sender", [](EmailFila& e) { e.envio = ""; }, kIncompleta, "X/1/0"},
        {"no user", [](EmailFila& e) { e.usuario = ""; }, kIncompleta, "X/1/0"},
        {"no password", [](EmailFila& e) { e.senha = ""; }, kIncompleta, "X/1/0"},
        {"port 0", [](EmailFila& e) { e.porta = 0; }, kIncompleta, "X/1/0"},
        {"no recipients", [](EmailFila& e) { e.destinos.clear(); },
         "GUID:(no recipients) não encontrado no cadastro de Destinos", "G/1/0"},
        {"no body", [](EmailFila& e) { e.corpo.clear(); }, "GUID:(no body) não encontrado no cadastro de Mensagem",
         "G/1/0"},
        {"recipient smuggling a command",
         [](EmailFila& e) { e.destinos = {"a@orvek.test>\r\nRCPT TO:<intruso@orvek.test"}; }, "recusado", "G/1/0"},
        {"copy with a NUL", [](EmailFila& e) { e.copias = {std::string("c@orvek.test\0x", 14)}; }, "recusado",
         "G/1/0"},
        {"reply-to with a line break", [](EmailFila& e) { e.resposta = "r@orvek.test\nBcc: x@orvek.test"; },
         "recusado", "G/1/0"},
        {"port beyond 32 bits", [](EmailFila& e) { e.porta = 4294967296LL + 25; }, "Porta de Envio Não Informada",
         "G/1/0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmailFila e = para(peer);
        e.guid = row.name;
        row.mudar(e);
        b.inserir(e);
        const std::string erro = enviar(e.guid);
        EXPECT_NE(erro.find(row.erro), std::string::npos) << erro;
        EXPECT_EQ(b.estado(e.guid), row.estado);
    }
    // The columns left out take the table's defaults: porta reads as 0, so the row is parked, and
    // SyncBD is 0 from the start, hence X/0/0.
    b.sql("INSERT INTO Emails (guid, usuario_smtp, host_smtp, senha, EmailEnvio) VALUES "
          "('porta nula', 'u', '127.0.0.1', '" + TOrvekUtil::Criptografia("C", "s") + "', 'a@orvek.test')");
    EXPECT_EQ(enviar("porta nula"), kIncompleta);
    EXPECT_EQ(b.estado("porta nula"), "X/0/0");
    // SQLite can hold text in a numeric column. Such a port must not count as 0, which would park
    // the row: the "no body" row, still queued from above, has to stay "G".
    b.sql("UPDATE Emails SET porta = 'vinte e cinco' WHERE guid = 'no body'");
    EXPECT_NE(enviar("no body"), "");
    EXPECT_EQ(b.estado("no body"), "G/1/0");
    EXPECT_EQ(peer.connections(), 0);
}

// Blankness is judged on a trimmed copy, but the lookup binds the guid untouched: {A1} exists and
// " {A1} " is not found, and a quote is only text in the bound parameter.
TEST_F(EmailDLLTest, GuidsAreLookedUpAsTheyStand)
{
    b.inserir(EmailFila{});
    EXPECT_EQ(enviar(""), "GUID não informado");
    EXPECT_EQ(enviar(" \t "), "GUID não informado");
    EXPECT_EQ(enviar(" {A1} "), "GUID:( {A1} ) não encontrado no banco de dados");
    EXPECT_EQ(enviar("' OR 1=1 --"), "GUID:(' OR 1=1 --) não encontrado no banco de dados");
    EXPECT_EQ(enviar(std::string(100000, 'g')).substr(0, 8), "GUID:(gg");
    EXPECT_EQ(b.estado("{A1}"), "G/1/0");

    TEmailDLL email([this]() -> DatabaseConnection& { return b.servico; });
    EXPECT_THROW(email.SyncVeltra(), std::runtime_error);
    email.GUID("x");
    EXPECT_FALSE(email.SyncVeltra());
}

// The rows are otherwise complete, so SituacaoEnvio alone stops them. The comparison is exact: "g"
// is not "G". The empty result here means left alone, and SyncBD keeps its 1.
TEST_F(EmailDLLTest, ARowNoLongerQueuedIsNotSentAgain)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert);
    for (const char* situacao : {"E", "X", "F", "g"}) {
        SCOPED_TRACE(situacao);
        EmailFila e = para(peer);
        e.guid = situacao;
        e.situacao = situacao;
        b.inserir(e);
        EXPECT_EQ(enviar(e.guid), "");
        EXPECT_EQ(b.estado(e.guid), std::string(situacao) + "/1/0");
    }
    EXPECT_EQ(peer.connections(), 0);
}

// A failed send leaves the row at "G"; "X" is for missing account data. The error texts come from
// the sender, so the test asks only that there is one and that it does not show the password.
TEST_F(EmailDLLTest, AServerThatIsDownRefusesOrDropsLeavesTheRowQueued)
{
    orvek::testing::RefusedPort fechada;
    SmtpPeer recusa(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "outra-senha");
    SmtpPeer derruba(SmtpPeer::Mode::kClosing, m_cert);
    const struct {
        const char* name;
        int porta;
    } rows[] = {{"down", fechada.port()}, {"wrong password", recusa.port()}, {"drops", derruba.port()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EmailFila e;
        e.guid = row.name;
        e.porta = row.porta;
        b.inserir(e);
        const std::string erro = enviar(e.guid);
        EXPECT_NE(erro, "");
        EXPECT_EQ(erro.find("segredo"), std::string::npos) << erro;
        EXPECT_EQ(b.estado(e.guid), "G/1/0");
    }
    EXPECT_TRUE(recusa.messages().empty());
}

TEST_F(EmailDLLTest, AMissingScramblerKeyKeepsTheRowQueuedInsteadOfParkingIt)
{
    b.inserir(EmailFila{});
    b.root.setDeploy("Seguranca", "Chave", "");
    const std::string erro = enviar("{A1}");
    EXPECT_NE(erro.find("Chave"), std::string::npos) << erro;
    // A password restored as empty would count as missing account data and end in "X"; the error
    // of RestaurarConferido comes before that check.
    EXPECT_EQ(b.estado("{A1}"), "G/1/0");
}

TEST_F(EmailDLLTest, APasswordScrambledUnderAnotherKeyIsNeverSentAndTheRowStaysQueued)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    b.inserir(para(peer));
    // Must run before the key changes, as EmbaralhadoFixo uses the key in force. No WHERE is
    // needed with one row in the table.
    b.sql("UPDATE Emails SET senha = '" + EmbaralhadoFixo("segredo") + "'");
    b.root.setAnotherScramblerKey();
    TEmailDLL email([this]() -> DatabaseConnection& { return b.servico; });
    email.GUID("{A1}");
    try {
        email.enviar(false, false);
        FAIL() << "a password restored under another key was sent";
    } catch (const TErroRestauracao& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string("\"") + transmissoes_fixture::BancoTransmissoes::kArquivo +
                                                  "\": [Emails] senha não restaura um texto legível: a chave "
                                                  "[Seguranca] Chave de ",
                                              0),
                  0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("não confere"), std::string::npos) << e.what();
    }
    EXPECT_EQ(b.estado("{A1}"), "G/1/0");
    EXPECT_EQ(peer.connections(), 0);
}

// Recipients and reply-to addresses with line breaks are refused; a subject or sender name with
// one is sent, the break staying inside the header's value. Hence the subject read back equals the
// original while no new header or recipient appears.
TEST_F(EmailDLLTest, HeaderTextFromTheDatabaseCannotAddHeaders)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    EmailFila e = para(peer);
    e.assunto = "NF-e\r\nBcc: intruso@orvek.test";
    e.nome = "Loja\r\nX-Intruso: 1";
    b.inserir(e);
    EXPECT_EQ(enviar(e.guid), "");
    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcptTo, (std::vector<std::string>{"cliente@orvek.test"}));
    EXPECT_EQ(mails[0].header("Bcc"), "");
    EXPECT_EQ(mails[0].header("X-Intruso"), "");
    EXPECT_EQ(mails[0].subject, e.assunto);
}

} // namespace
