// Tests of the queued e-mail sender against a real SMTP server on 127.0.0.1
// and a real Transmissoes.db.
#include "fiscal_mail_service/email_dll.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "fiscal_mail_service/transmissoes_fixture.h"
#include "testing/smtp_peer.h"

namespace {

using orvek::platform::DatabaseConnection;
using orvek::testing::SmtpPeer;
using transmissoes_fixture::EmailFila;

// Runs every case through the real sender against a fresh database, and checks the outcome twice:
// in the row through b.estado and, where a peer is used, in what that SMTP peer received. A blank
// message from enviar is not proof of a send, because a row that is no longer queued also returns
// normally.
class EmailDLLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        b.versao23();
        // The certificate is written under b.root and then named as ArquivoCA, the same one the
        // peers are given. Both steps must come before the first send.
        m_cert = orvek::testing::makeSelfSignedCertificate(b.root.root() / "cert");
        b.root.setDeploy("Seguranca", "ArquivoCA", m_cert.certFile.string());
    }
    // enviar on guid; "" or the message it raised.
    std::string enviar(const std::string& pGuid)
    {
        // A new sender for each call, but always on b.servico, so what one call leaves in the
        // database or on the connection is seen by the next.
        TEmailDLL email([this]() -> DatabaseConnection& { return b.servico; });
        email.GUID(pGuid);
        try {
            email.enviar(false, false);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    // Changes only the port; the other fields keep the EmailFila defaults, so tests that add
    // several rows must also set a distinct guid.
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
    // Only the first name is both accepted and present. The second passes AnexoAceito but has no
    // file, the third is refused for its ".." parts, and the last three start with neither a drive
    // nor "\\\\". None of them makes the send fail.
    e.anexos = {"C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\XML\\nota.xml", "C:\\ORVEKSISTEMAS\\nao_existe.pdf",
                "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\XML\\..\\..\\segredo.txt", "/etc/passwd",
                b.root.native("C:\\segredo.txt").string(), "segredo.txt"};
    b.inserir(e);

    EXPECT_EQ(enviar(e.guid), "");
    // The first part is SituacaoEnvio. The second goes from 1 to 0 only on a successful send, the
    // one update that also writes SyncBD; parking a row as X leaves it at 1.
    EXPECT_EQ(b.estado(e.guid), "E/0/0");
    EXPECT_TRUE(b.servico.connected()); // the pass closes it

    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    const auto& m = mails[0];
    EXPECT_EQ(m.authUser, "envio@orvek.test"); // the scrambled password was restored
    EXPECT_EQ(m.mailFrom, "envio@orvek.test");
    // Copies are envelope recipients too, after the main ones.
    EXPECT_EQ(m.rcptTo, (std::vector<std::string>{"cliente@orvek.test", "contador@orvek.test", "copia@orvek.test"}));
    EXPECT_EQ(m.fromName, "Loja Fiscal");
    EXPECT_EQ(m.subject, "NF-e 123 emitida");
    EXPECT_NE(m.replyTo.find("resposta@orvek.test"), std::string::npos);
    EXPECT_EQ(m.htmlBody, "<p>Linha 1</p>\r\n<p>Linha 2</p>");
    // Only the existing file named in Windows form inside the kit's drives.
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0], (std::pair<std::string, std::string>{"nota.xml", "<nfe/>"}));

    // Sent once: the row is no longer queued, so a second call sends nothing.
    EXPECT_EQ(enviar(e.guid), "");
    EXPECT_EQ(peer.messages().size(), 1u);
}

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
        // The peer lives for one pass of the loop, so each mode starts with no messages and the
        // count of 1 belongs to this row alone.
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

TEST_F(EmailDLLTest, AnIncompleteAccountParksTheRowWithoutConnecting)
{
    // The peer really listens, so zero connections at the end shows that the account check stopped
    // the send, not that a connection failed.
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert);
    struct Row {
        const char* name;
        std::function<void(EmailFila&)> mudar;
    } rows[] = {
        {"no host", [](EmailFila& e) { e.host = ""; }},
        {"no sender", [](EmailFila& e) { e.envio = ""; }},
        {"no user", [](EmailFila& e) { e.usuario = ""; }},
        {"no password", [](EmailFila& e) { e.senha = ""; }},
        {"port 0", [](EmailFila& e) { e.porta = 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmailFila e = para(peer);
        e.guid = row.name;
        row.mudar(e);
        b.inserir(e);
        EXPECT_EQ(enviar(e.guid), "Faltam os dados de configuração da conta de envio");
        EXPECT_EQ(b.estado(e.guid), "X/1/0");
    }
    // The INSERT leaves porta out and adds no child rows. The missing-account message is still the
    // one raised, because that check runs before the recipients and the body are loaded.
    b.sql("INSERT INTO Emails (guid, usuario_smtp, host_smtp, senha, EmailEnvio) VALUES "
          "('porta nula', 'u', '127.0.0.1', '" + TOrvekUtil::Criptografia("C", "s") + "', 'a@orvek.test')");
    EXPECT_EQ(enviar("porta nula"), "Faltam os dados de configuração da conta de envio");
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(EmailDLLTest, MessagesThatCannotBeSentStayQueued)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert);
    // Two cases depend on exact numbers. The copy address is built with length 14 (12 characters,
    // the NUL and the x), since a plain literal would end at the NUL. The port 4294967296 + 25
    // would wrap to 25 in 32 bits; enviar turns it into -1, which is not 0, so the row is not
    // parked and the sender refuses it.
    struct Row {
        const char* name;
        std::function<void(EmailFila&)> mudar;
        std::string erro;
    } rows[] = {
        {"no recipients", [](EmailFila& e) { e.destinos.clear(); }, "GUID:(no recipients) não encontrado no cadastro de Destinos"},
        {"no body", [](EmailFila& e) { e.corpo.clear(); }, "GUID:(no body) não encontrado no cadastro de Mensagem"},
        {"recipient smuggling a command",
         [](EmailFila& e) { e.destinos = {"a@orvek.test>\r\nRCPT TO:<intruso@orvek.test"}; }, "recusado"},
        {"copy with a NUL", [](EmailFila& e) { e.copias = {std::string("c@orvek.test\0x", 14)}; }, "recusado"},
        {"reply-to with a line break", [](EmailFila& e) { e.resposta = "r@orvek.test\nBcc: x@orvek.test"; },
         "recusado"},
        {"port beyond 32 bits", [](EmailFila& e) { e.porta = 4294967296LL + 25; }, "Porta de Envio Não Informada"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmailFila e = para(peer);
        e.guid = row.name;
        row.mudar(e);
        b.inserir(e);
        // The second enviar, after <<, runs only when the expectation fails.
        EXPECT_NE(enviar(e.guid).find(row.erro), std::string::npos) << enviar(e.guid);
        EXPECT_EQ(b.estado(e.guid), "G/1/0");
    }
    b.sql("UPDATE Emails SET porta = 'vinte e cinco' WHERE guid = 'no body'");
    EXPECT_NE(enviar("no body"), "");
    EXPECT_EQ(b.estado("no body"), "G/1/0");
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(EmailDLLTest, GuidsAreLookedUpAsTheyStand)
{
    b.inserir(EmailFila{});
    EXPECT_EQ(enviar(""), "GUID não informado");
    EXPECT_EQ(enviar(" \t "), "GUID não informado");
    // Trimming serves only the blank test; the lookup uses the guid with its spaces, so the row
    // {A1} is not found. The quoted text below is bound as a parameter and matches nothing either.
    EXPECT_EQ(enviar(" {A1} "), "GUID:( {A1} ) não encontrado no banco de dados");
    EXPECT_EQ(enviar("' OR 1=1 --"), "GUID:(' OR 1=1 --) não encontrado no banco de dados");
    EXPECT_EQ(enviar(std::string(100000, 'g')).substr(0, 8), "GUID:(gg");
    EXPECT_EQ(b.estado("{A1}"), "G/1/0");

    TEmailDLL email([this]() -> DatabaseConnection& { return b.servico; });
    EXPECT_THROW(email.SyncVeltra(), std::runtime_error);
    email.GUID("x");
    EXPECT_FALSE(email.SyncVeltra());
}

TEST_F(EmailDLLTest, ARowNoLongerQueuedIsNotSentAgain)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert);
    // The comparison with "G" is exact, so a lower-case "g" counts as not queued.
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

// A port where nothing listens: bound, never listening, so connects are refused.
struct PortaFechada {
    PortaFechada()
    {
        // Port 0 in the zeroed address lets the system choose a free port, which getsockname then
        // reads back. The socket stays open until the destructor so that no other program can take
        // the port during the test.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin_port);
    }
    ~PortaFechada() { ::close(fd); }
    int fd = -1;
    int porta = 0;
};

TEST_F(EmailDLLTest, AServerThatIsDownRefusesOrDropsLeavesTheRowQueued)
{
    PortaFechada fechada;
    SmtpPeer recusa(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "outra-senha");
    SmtpPeer derruba(SmtpPeer::Mode::kClosing, m_cert);
    const struct {
        const char* name;
        int porta;
    } rows[] = {{"down", fechada.porta}, {"wrong password", recusa.port()}, {"drops", derruba.port()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EmailFila e;
        e.guid = row.name;
        e.porta = row.porta;
        b.inserir(e);
        const std::string erro = enviar(e.guid);
        EXPECT_NE(erro, "");
        // The error text may be shown or logged, so it must not contain the account's password.
        EXPECT_EQ(erro.find("segredo"), std::string::npos) << erro;
        EXPECT_EQ(b.estado(e.guid), "G/1/0");
    }
    EXPECT_TRUE(recusa.messages().empty());
}

TEST_F(EmailDLLTest, AMissingScramblerKeyKeepsTheRowQueuedInsteadOfParkingIt)
{
    b.inserir(EmailFila{});
    b.root.setDeploy("Seguranca", "Chave", "");
    // Restoring the password fails before the account check, so the update to X is never reached.
    const std::string erro = enviar("{A1}");
    EXPECT_NE(erro.find("Chave"), std::string::npos) << erro;
    EXPECT_EQ(b.estado("{A1}"), "G/1/0");
}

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
    // The subject arrives whole, line break included, as one header value. Addresses with a line
    // break are refused instead, as the tests above show.
    EXPECT_EQ(mails[0].subject, e.assunto);
}

} // namespace
