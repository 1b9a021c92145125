// Tests of TEnviarEmail against a real SMTP server on 127.0.0.1.
#include "foundation/enviar_email.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "testing/fake_mail_transport.h"
#include "testing/scoped_orvek_root.h"
#include "testing/smtp_peer.h"

namespace {

using orvek::testing::ReceivedMail;
using orvek::testing::SmtpPeer;

// Gives each test its own settings root and a self-signed certificate. ArquivoCA points at that
// certificate, so the TLS handshakes with the peer can be verified.
class EnviarEmailSmtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cert = orvek::testing::makeSelfSignedCertificate(m_root.root() / "cert");
        m_root.setDeploy("Seguranca", "ArquivoCA", m_cert.certFile.string());
    }

    // A message to the peer with the account "envio@orvek.test" / "segredo".
    std::unique_ptr<TEnviarEmail> Mensagem(const SmtpPeer& pPeer, bool pSSL, bool pTLS) const
    {
        // The two flags must suit the peer's mode for a delivery to succeed: pSSL for
        // kImplicitTls, pTLS alone for kStartTls, neither for a plain dialogue.
        auto email = std::make_unique<TEnviarEmail>();
        email->DadosEmail->HostSMTP = "127.0.0.1";
        email->DadosEmail->Porta = pPeer.port();
        email->DadosEmail->UserSMTP = "envio@orvek.test";
        email->DadosEmail->SenhaSMTP = "segredo";
        email->DadosEmail->SSL = pSSL;
        email->DadosEmail->TLS = pTLS;
        email->DadosEmail->NomeEnvio = "Orvek Atualização";
        email->DadosEmail->EmailEnvio("envio@orvek.test");
        email->Assunto = "Relatório de ação";
        // The empty middle entry makes every delivery built from this list also exercise the
        // dropping of empty lines.
        email->EmailDestino = {"cliente@orvek.test", "", "outro@orvek.test"};
        email->Corpo = {"<p>Olá</p>", "linha simples"};
        email->TimeOut = 5000;
        return email;
    }

    orvek::testing::ScopedOrvekRoot m_root;
    orvek::testing::SelfSignedCertificate m_cert;
};

// Follows one full message through the dialogue and compares what the server received with what
// was set. Both security flags are on, which selects implicit TLS and so matches the peer's mode.
TEST_F(EnviarEmailSmtpTest, ImplicitTlsDeliversHeadersRecipientsBodyAndAttachments)
{
    SmtpPeer peer(SmtpPeer::Mode::kImplicitTls, m_cert, "envio@orvek.test", "segredo");
    auto email = Mensagem(peer, true, true);
    email->EmailCopia = {"copia@orvek.test"};
    email->EmailResposta = "resposta@orvek.test";
    const auto anexo = m_root.writeFile("C:\\Dados\\nota fiscal.xml", "<nfe>1</nfe>");
    const auto acentuado = m_root.writeFile("C:\\Dados\\relatório.txt", "conteúdo");
    // Four entries, two attachments: the Windows path and the native path are opened, while the
    // missing file and the empty line are skipped without failing the send.
    email->Anexo = {"C:\\Dados\\nota fiscal.xml", "C:\\Dados\\nao_existe.pdf", "", acentuado.string()};

    ASSERT_TRUE(email->EnviarEmail()) << email->MensagemEnvio;
    EXPECT_EQ(email->MensagemEnvio, "OK");
    EXPECT_EQ(email->MensagemAmigavel, "E-mail Enviado");
    EXPECT_TRUE(email->Erros.empty());

    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    const ReceivedMail& m = mails[0];
    EXPECT_EQ(m.authUser, "envio@orvek.test");
    EXPECT_EQ(m.mailFrom, "envio@orvek.test");
    // The empty recipient line is passed over; the copy is an envelope recipient too.
    EXPECT_EQ(m.rcptTo, (std::vector<std::string>{"cliente@orvek.test", "outro@orvek.test", "copia@orvek.test"}));
    EXPECT_EQ(m.subject, "Relatório de ação");
    EXPECT_NE(m.header("Subject").find("=?UTF-8?B?"), std::string::npos) << "the subject travels RFC 2047 encoded";
    EXPECT_EQ(m.fromName, "Orvek Atualização");
    EXPECT_EQ(m.fromAddress, "envio@orvek.test");
    EXPECT_NE(m.to.find("outro@orvek.test"), std::string::npos);
    EXPECT_NE(m.cc.find("copia@orvek.test"), std::string::npos);
    EXPECT_NE(m.replyTo.find("resposta@orvek.test"), std::string::npos);
    // The account's default asks for a read receipt, whatever the message's own flag says.
    EXPECT_EQ(m.header("Disposition-Notification-To"), "<envio@orvek.test>");
    // The lines go unchanged into an HTML body, with no tags added.
    EXPECT_EQ(m.htmlBody, "<p>Olá</p>\r\nlinha simples");
    // Attachments arrive in the order of Anexo, each under its bare file name without the
    // directory.
    ASSERT_EQ(m.attachments.size(), 2u);
    EXPECT_EQ(m.attachments[0], (std::pair<std::string, std::string>{"nota fiscal.xml", "<nfe>1</nfe>"}));
    EXPECT_EQ(m.attachments[1], (std::pair<std::string, std::string>{"relatório.txt", "conteúdo"}));
    EXPECT_EQ(m.header("Bcc"), "");

    // The step log follows the dialogue.
    const auto& log = email->MsgLog;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Antes de Enviar o E-mail: Relatório de ação");
    EXPECT_EQ(log.back(), "Depois de Enviar o E-mail: Relatório de ação");
    // Each text ends with the three spaces that Passo puts before the subject. The search accepts
    // the line anywhere in the log, so the order of these steps is not checked here.
    for (const char* passo : {"Logando no servidor de e-mail.   ", "Processando lista de destinatários.   ",
                              "Processando lista CC.   ", "Processando lista ReplyTo.   ", "Enviando dados.   ",
                              "Terminando e limpando.   "})
        EXPECT_NE(std::find(log.begin(), log.end(), std::string(passo) + "Relatório de ação"), log.end()) << passo;
}

// With SSL off and TLS on the session starts in the clear and is upgraded. The peer's record of
// the user shows that the login took place.
TEST_F(EnviarEmailSmtpTest, StartTlsAuthenticatesAfterUpgrading)
{
    SmtpPeer peer(SmtpPeer::Mode::kStartTls, m_cert, "envio@orvek.test", "segredo");
    auto email = Mensagem(peer, false, true);
    // Turning off the account's flag must remove the receipt header, the opposite of the implicit
    // TLS test, which leaves the flag at its default.
    email->DadosEmail->SolicitarConfirmacao = false;

    ASSERT_TRUE(email->EnviarEmail()) << email->MensagemEnvio;
    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].authUser, "envio@orvek.test");
    EXPECT_EQ(mails[0].header("Disposition-Notification-To"), "");
}

// Each row pairs a server behaviour with account flags and a fragment expected in the error text.
// All of them fail inside the transport, after the checks of Enviar have passed.
TEST_F(EnviarEmailSmtpTest, FailuresGiveTheErrorTextAndNoMessage)
{
    struct Caso {
        const char* nome;
        SmtpPeer::Mode modo;
        bool ssl, tls;
        const char* senha;
        bool confiarCertificado;
        const char* trecho; // part of MensagemEnvio
    };
    // 535 is the SMTP reply code for rejected credentials. The last two rows look for the start of
    // the server's URL, so they do not depend on the wording of the network error.
    const Caso casos[] = {
        {"refused AUTH", SmtpPeer::Mode::kImplicitTls, true, true, "errada", true, "535"},
        {"STARTTLS required but not offered", SmtpPeer::Mode::kPlain, false, true, "segredo", true, "STARTTLS"},
        {"certificate not trusted", SmtpPeer::Mode::kImplicitTls, true, false, "segredo", false, "certificate"},
        {"certificate not trusted after STARTTLS", SmtpPeer::Mode::kStartTls, false, true, "segredo", false,
         "certificate"},
        {"server closes at once", SmtpPeer::Mode::kClosing, false, false, "segredo", true, "smtp://127.0.0.1:"},
        {"server never answers", SmtpPeer::Mode::kSilent, false, false, "segredo", true, "smtp://127.0.0.1:"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Set again for every row, since an untrusted row blanks the setting and the next row may
        // need the certificate back.
        m_root.setDeploy("Seguranca", "ArquivoCA", caso.confiarCertificado ? m_cert.certFile.string() : "");
        SmtpPeer peer(caso.modo, m_cert, "envio@orvek.test", "segredo");
        auto email = Mensagem(peer, caso.ssl, caso.tls);
        email->DadosEmail->SenhaSMTP = caso.senha;
        // Bounds the row whose server never answers: that send should give up after about 1.5 s
        // instead of the 5 s set by Mensagem.
        email->TimeOut = 1500;

        EXPECT_FALSE(email->EnviarEmail());
        EXPECT_NE(email->MensagemEnvio, "OK");
        EXPECT_NE(email->MensagemEnvio.find(caso.trecho), std::string::npos) << email->MensagemEnvio;
        EXPECT_EQ(email->MensagemEnvio.find(caso.senha), std::string::npos) << "the password never shows";
        EXPECT_EQ(email->MensagemAmigavel, "Não Foi Possível Enviar E-mail");
        // The message is new in each row, so Erros must hold exactly this one failure.
        EXPECT_EQ(email->Erros, std::vector<std::string>{email->MensagemEnvio});
        EXPECT_TRUE(peer.messages().empty());
        // The closing log line is written after the transport returns, so finding it shows that
        // the failure came back as a status and not as an exception.
        EXPECT_EQ(email->MsgLog.back(), "Depois de Enviar o E-mail: Relatório de ação");
        if (caso.modo == SmtpPeer::Mode::kPlain) {
            // rfind with position 0 returns 0 only when the event begins with "auth"; any other
            // result means this event was not a login.
            for (const std::string& evento : peer.events()) {
                EXPECT_NE(evento.rfind("auth", 0), 0u) << "no login in the clear when STARTTLS was asked";
            }
        }
    }
}

TEST_F(EnviarEmailSmtpTest, TheReplyAfterTheMessageIsAwaitedLongerThanTheCommandsReplies)
{
    // The server takes 2 s to confirm a message; every other reply comes at once.
    SmtpPeer lento(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo", 2.0);
    auto email = Mensagem(lento, false, false);
    // 500 ms is well under the server's 2 s delay, so the send can succeed only if the final reply
    // is governed by TimeOutRespostaFinal, 600000 ms by default.
    email->TimeOut = 500;
    EXPECT_TRUE(email->EnviarEmail()) << email->MensagemEnvio;
    EXPECT_EQ(lento.messages().size(), 1u);

    // That wait has its own end too.
    auto impaciente = Mensagem(lento, false, false);
    impaciente->TimeOut = 500;
    // 1000 ms is shorter than the 2 s delay but longer than TimeOut, so the number in the error
    // text shows which limit ran out.
    impaciente->TimeOutRespostaFinal = 1000;
    EXPECT_FALSE(impaciente->EnviarEmail());
    EXPECT_NE(impaciente->MensagemEnvio.find("o servidor não confirmou a mensagem em 1000 ms"), std::string::npos)
        << impaciente->MensagemEnvio;

}

// Header lines have length limits, so long address lists and subjects must be folded, and
// unfolding must give back the same text.
TEST_F(EnviarEmailSmtpTest, ManyRecipientsAndALongSubjectAreFoldedIntoLinesTheServerTakes)
{
    SmtpPeer peer(SmtpPeer::Mode::kPlain, m_cert, "envio@orvek.test", "segredo");
    std::string palavras;
    // Stops at the first length of 1500 or more: "nota0 " to "nota201 " make 1506 characters. The
    // resize cuts that to 1500, leaving "no" at the end, so the subject does not end in a space.
    for (int i = 0; palavras.size() < 1500; ++i)
        palavras += "nota" + std::to_string(i) + " ";
    palavras.resize(1500);
    // The three subjects differ in where they can be split: many spaces, no space at all, and a
    // non-ASCII letter followed by a very long word.
    const struct {
        const char* name;
        std::string assunto;
    } casos[] = {
        {"words", palavras},
        {"one word", std::string(1500, 'n')},
        {"accents", "Emissão " + std::string(1490, 'e')},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        auto email = Mensagem(peer, false, false);
        email->EmailDestino.clear();
        email->EmailCopia.clear();
        for (int i = 0; i < 40; ++i)
            email->EmailDestino.push_back("destinatario" + std::to_string(i) + "@orvek.test");
        for (int i = 0; i < 30; ++i)
            email->EmailCopia.push_back("copia" + std::to_string(i) + "@orvek.test");
        email->Assunto = caso.assunto;
        ASSERT_TRUE(email->EnviarEmail()) << email->MensagemEnvio;

        // The peer is shared by all rows, so the last message received is the one just sent.
        const ReceivedMail m = peer.messages().back();
        EXPECT_EQ(m.subject, caso.assunto);
        // 40 recipients plus 30 copies give 70 envelope recipients; the copies count because they
        // are delivered too.
        EXPECT_EQ(m.rcptTo.size(), 70u);
        EXPECT_NE(m.to.find("destinatario39@orvek.test"), std::string::npos);
        EXPECT_NE(m.cc.find("copia29@orvek.test"), std::string::npos);
        // The first empty line ends the mail's header, so the body and the attachments are left
        // out of the length check.
        const std::string cabecalho = m.raw.substr(0, m.raw.find("\r\n\r\n"));
        // Walks the header one physical line at a time. On the last line find returns npos, min
        // turns it into the header's size, and fim + 2 then passes the end and stops the loop.
        for (std::size_t inicio = 0; inicio < cabecalho.size();) {
            const std::size_t fim = std::min(cabecalho.find("\r\n", inicio), cabecalho.size());
            // curl's own MIME line names its boundary in 80 characters.
            const std::string linha = cabecalho.substr(inicio, fim - inicio);
            // 78 characters is the customary limit for a header line and 998 the hard one, both
            // without CR LF. Only the multipart Content-Type line gets the wider limit.
            EXPECT_LE(linha.size(), linha.rfind("Content-Type: multipart/", 0) == 0 ? 998u : 78u) << linha;
            inicio = fim + 2;
        }
    }
}

TEST_F(EnviarEmailSmtpTest, UnsafeAddressesAreRefusedBeforeConnecting)
{
    // One peer serves all rows, so the single connection count at the end covers every refused
    // message.
    SmtpPeer peer(SmtpPeer::Mode::kImplicitTls, m_cert, "envio@orvek.test", "segredo");
    struct Caso {
        const char* nome;
        std::function<void(TEnviarEmail&)> estragar;
    };
    // The NUL row gives the length 14 explicitly: 12 characters of address, the NUL and the "x".
    // Without it the string would stop at the NUL and hold an ordinary address.
    const Caso casos[] = {
        {"recipient with CR LF",
         [](TEnviarEmail& e) { e.EmailDestino = {"a@orvek.test\r\nRCPT TO:<intruso@x.test>"}; }},
        {"recipient with '>'", [](TEnviarEmail& e) { e.EmailDestino = {"a@orvek.test> NOTIFY=NEVER"}; }},
        {"copy with LF", [](TEnviarEmail& e) { e.EmailCopia = {"c@orvek.test\nBcc: x@x.test"}; }},
        {"sender with '<'", [](TEnviarEmail& e) { e.DadosEmail->EmailEnvio("<envio@orvek.test"); }},
        {"reply-to with NUL", [](TEnviarEmail& e) { e.EmailResposta = std::string("r@orvek.test\0x", 14); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto email = Mensagem(peer, true, true);
        // Spoils one field of an otherwise valid message, so the refusal can come only from that
        // address.
        caso.estragar(*email);
        EXPECT_FALSE(email->EnviarEmail());
        EXPECT_EQ(email->MensagemEnvio.rfind("Endereço de e-mail recusado", 0), 0u) << email->MensagemEnvio;
        EXPECT_EQ(email->MensagemEnvio.find('\n'), std::string::npos) << "the text shows the address escaped";
    }
    EXPECT_EQ(peer.connections(), 0);
}


// The rules of the send, with a transport that records instead of connecting.
class EnviarEmailRegrasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fake = std::make_shared<orvek::testing::FakeMailTransport>();
        // The fake must be installed before NovaMensagem, because a message takes its transport
        // when it is constructed.
        m_anterior = TEnviarEmail::DefinirTransportePadrao(m_fake);
        NovaMensagem();
    }
    // Replaces the message with one that passes every check of Enviar. Tests that loop over cases
    // call it to drop the previous row's changes and its Erros.
    void NovaMensagem()
    {
        m_email = std::make_unique<TEnviarEmail>();
        m_email->DadosEmail->HostSMTP = "smtp.orvek.test";
        m_email->DadosEmail->Porta = 587;
        m_email->EmailDestino = {"cliente@orvek.test"};
        m_email->Assunto = "Assunto";
    }
    // The default transport is a static shared by the whole test process, so the previous one is
    // put back for the tests that follow.
    void TearDown() override { TEnviarEmail::DefinirTransportePadrao(m_anterior); }

    orvek::testing::ScopedOrvekRoot m_root;
    std::shared_ptr<orvek::testing::FakeMailTransport> m_fake;
    std::shared_ptr<orvek::platform::MailTransport> m_anterior;
    std::unique_ptr<TEnviarEmail> m_email;
};

// The port and recipient checks must stop the send with their exact texts, and the fake must have
// recorded nothing.
TEST_F(EnviarEmailRegrasTest, ChecksBeforeConnecting)
{
    struct Caso {
        const char* nome;
        std::function<void(TEnviarEmail&)> preparar;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"port 0", [](TEnviarEmail& e) { e.DadosEmail->Porta = 0; }, "Porta de Envio Não Informada"},
        {"negative port", [](TEnviarEmail& e) { e.DadosEmail->Porta = -25; }, "Porta de Envio Não Informada"},
        {"no recipient lines", [](TEnviarEmail& e) { e.EmailDestino.clear(); }, "E-mail Destino Não Informado"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        NovaMensagem();
        caso.preparar(*m_email);
        EXPECT_FALSE(m_email->EnviarEmail());
        EXPECT_EQ(m_email->MensagemEnvio, caso.mensagem);
        EXPECT_EQ(m_email->MensagemAmigavel, "Não Foi Possível Enviar E-mail");
        EXPECT_EQ(m_email->Erros, std::vector<std::string>{caso.mensagem});
        EXPECT_TRUE(m_fake->sent.empty());
    }
}

TEST_F(EnviarEmailRegrasTest, AccountFlagsChooseTheTransportSecurity)
{
    using orvek::platform::MailSecurity;
    struct Caso {
        bool ssl, tls;
        MailSecurity esperado;
    };
    // Covers all four flag combinations; the first two rows show that TLS has no effect once SSL
    // is set.
    for (const Caso& caso : {Caso{true, true, MailSecurity::kImplicitTls}, Caso{true, false, MailSecurity::kImplicitTls},
                             Caso{false, true, MailSecurity::kStartTls}, Caso{false, false, MailSecurity::kNone}}) {
        SCOPED_TRACE(std::to_string(caso.ssl) + std::to_string(caso.tls));
        m_email->DadosEmail->SSL = caso.ssl;
        m_email->DadosEmail->TLS = caso.tls;
        ASSERT_TRUE(m_email->EnviarEmail());
        // The same message is sent four times, so back() picks the record of the current row.
        EXPECT_EQ(m_fake->sent.back().account.security, caso.esperado);
    }
    // The fields the loop does not touch: 1950 is the default TimeOut, and caFile stays empty
    // because this fixture configures no ArquivoCA.
    const auto& conta = m_fake->sent.back().account;
    EXPECT_EQ(conta.host, "smtp.orvek.test");
    EXPECT_EQ(conta.port, 587);
    EXPECT_EQ(conta.timeoutMs, 1950);
    EXPECT_TRUE(conta.caFile.empty());
}

TEST_F(EnviarEmailRegrasTest, ErrorsGrowWithFailuresAndASuccessEmptiesThem)
{
    // The answer stays in force until it is replaced, so both sends below fail with the same text.
    m_fake->answer = orvek::platform::Status::error("falha no envio: 451 tente depois");
    EXPECT_FALSE(m_email->EnviarEmail());
    EXPECT_FALSE(m_email->EnviarEmail());
    EXPECT_EQ(m_email->Erros.size(), 2u);
    EXPECT_EQ(m_email->MensagemEnvio, "falha no envio: 451 tente depois");
    const auto& log = m_email->MsgLog;
    EXPECT_NE(std::find(log.begin(), log.end(), "*** Erro ao Enviar o E-mail: Assunto"), log.end());

    // A default-constructed Status means success. Erros then goes from two entries to none, while
    // the fake has recorded all three sends.
    m_fake->answer = orvek::platform::Status();
    EXPECT_TRUE(m_email->EnviarEmail());
    EXPECT_TRUE(m_email->Erros.empty());
    EXPECT_EQ(m_email->MensagemAmigavel, "E-mail Enviado");
    EXPECT_EQ(m_fake->sent.size(), 3u);
}

TEST_F(EnviarEmailRegrasTest, RecipientLinesThatAreAllEmptyReachTheTransportAsNone)
{
    // Two lines pass the check for an empty list, but both are dropped when the message is built.
    // The refusal therefore has to come from the transport, played here by the fake's answer.
    m_email->EmailDestino = {"", ""};
    m_fake->answer = orvek::platform::Status::error("nenhum destinatário informado");
    EXPECT_FALSE(m_email->EnviarEmail());
    ASSERT_EQ(m_fake->sent.size(), 1u);
    EXPECT_TRUE(m_fake->sent[0].message.to.empty());
    EXPECT_EQ(m_email->MensagemEnvio, "nenhum destinatário informado");
}

TEST_F(EnviarEmailRegrasTest, ACaFileThatDoesNotExistIsNamed)
{
    m_root.setDeploy("Seguranca", "ArquivoCA", "C:\\certs\\nao_existe.pem");
    EXPECT_FALSE(m_email->EnviarEmail());
    // The text quotes the path as configured, not its native form. It begins with the settings
    // file's own path, which varies with the test root, so only the rest is compared.
    EXPECT_NE(m_email->MensagemEnvio.find("[Seguranca] ArquivoCA \"C:\\certs\\nao_existe.pem\" não encontrado"),
              std::string::npos)
        << m_email->MensagemEnvio;
    EXPECT_TRUE(m_fake->sent.empty());
}

TEST_F(EnviarEmailRegrasTest, LimparKeepsTheLogAndTheWaitingMessage)
{
    m_email->EmailCopia = {"c@orvek.test"};
    m_email->Corpo = {"x"};
    m_email->Guid = "g";
    m_email->TimeOut = 3000;
    m_email->GravarLog = true;
    m_email->DadosEmail->SSL = true;
    // Sends once before clearing, so that MsgLog and MensagemAmigavel hold something whose
    // survival can be checked.
    ASSERT_TRUE(m_email->EnviarEmail());
    // A copy, not a reference: comparing MsgLog with itself would pass even if Limpar had emptied
    // it.
    const auto log = m_email->MsgLog;

    EXPECT_TRUE(m_email->Limpar());
    EXPECT_TRUE(m_email->EmailCopia.empty() && m_email->Corpo.empty() && m_email->EmailDestino.empty());
    EXPECT_TRUE(m_email->Guid.empty() && m_email->MensagemEnvio.empty() && m_email->Assunto.empty());
    EXPECT_FALSE(m_email->GravarLog);
    // With the port back at 0, the cleared message cannot be sent again until an account is filled
    // in.
    EXPECT_EQ(m_email->DadosEmail->Porta, 0);
    EXPECT_FALSE(m_email->DadosEmail->SSL);
    // Differs from a new message, whose constructor sets the account's mode to mFila; Limpar does
    // not repeat that step.
    EXPECT_EQ(m_email->DadosEmail->ModoEnvioEmail, TModoEnvioEmail::mAguardarResposta);
    EXPECT_TRUE(m_email->DadosEmail->SolicitarConfirmacao);
    EXPECT_EQ(m_email->MsgLog, log);
    EXPECT_EQ(m_email->MensagemAmigavel, "E-mail Enviado");
    EXPECT_EQ(m_email->TimeOut, 3000);
    EXPECT_EQ(m_email->TextoMensagem, "Processando E-mail...");
}

} // namespace
