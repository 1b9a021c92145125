// Model.EnviarEmail: see enviar_email.h.
#include "foundation/enviar_email.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/deploy_settings.h"
#include "platform/mail_header.h"
#include "platform/win_path.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::MailStep;

// The static is built on the first call and lives until the program ends. Returning a reference
// lets DefinirTransportePadrao replace the pointer itself.
std::shared_ptr<orvek::platform::MailTransport>& TransportePadrao()
{
    static std::shared_ptr<orvek::platform::MailTransport> transporte = orvek::platform::smtpTransport();
    return transporte;
}

// Drops only zero-length lines and keeps the order; a line holding a single space stays. The
// result may be empty.
std::vector<std::string> LinhasNaoVazias(const std::vector<std::string>& pLinhas)
{
    std::vector<std::string> out;
    for (const std::string& linha : pLinhas)
        if (!linha.empty())
            out.push_back(linha);
    return out;
}

// Gives the complete error text for a refused address and nullopt for an accepted one. The address
// goes through printableText, so a line break in it does not reach MensagemEnvio raw.
std::optional<std::string> EnderecoRecusado(const char* pPapel, const std::string& pEndereco)
{
    if (auto motivo = orvek::platform::unsafeAddressReason(pEndereco))
        return std::string("Endereço de e-mail recusado (") + pPapel + " \"" +
               orvek::platform::printableText(pEndereco) + "\" " + *motivo + ")";
    return std::nullopt;
}

// Every address of the message, checked before anything goes on the wire.
std::optional<std::string> PrimeiroEnderecoRecusado(const TEnviarEmail& pEmail)
{
    // The first refusal wins, in the order sender, recipients, copies, reply-to. Empty lines are
    // checked too, because LinhasNaoVazias filters them only later. EmailCopiaOculta is not
    // checked, as it is not sent.
    if (auto r = EnderecoRecusado("remetente", pEmail.DadosEmail->EmailEnvio()))
        return r;
    for (const std::string& a : pEmail.EmailDestino)
        if (auto r = EnderecoRecusado("destinatário", a))
            return r;
    for (const std::string& a : pEmail.EmailCopia)
        if (auto r = EnderecoRecusado("cópia", a))
            return r;
    return EnderecoRecusado("resposta", pEmail.EmailResposta);
}

const char* TextoDoPasso(MailStep pPasso)
{
    switch (pPasso) {
    case MailStep::kLogin: return "Logando no servidor de e-mail.";
    case MailStep::kStartSends: return "Iniciando os envios.";
    case MailStep::kSendTo: return "Processando lista de destinatários.";
    case MailStep::kSendCc: return "Processando lista CC.";
    case MailStep::kSendData: return "Enviando dados.";
    case MailStep::kLogout: return "Fazendo Logout no servidor de e-mail.";
    }
    return "";
}

} // namespace

// The message's mode is copied to the account once, here; changing ModoEnvioEmail later does not
// update DadosEmail.
TEnviarEmail::TEnviarEmail() : DadosEmail(std::make_unique<tBaseEmail>()), Transporte(TransportePadrao())
{
    DadosEmail->ModoEnvioEmail = ModoEnvioEmail;
}

bool TEnviarEmail::Limpar()
{
    Guid.clear();
    EmailCopia.clear();
    EmailCopiaOculta.clear();
    Corpo.clear();
    Anexo.clear();
    AnexoAberto.clear();
    MensagemEnvio.clear();
    Assunto.clear();
    EmailResposta.clear();
    EmailDestino.clear();
    Erros.clear();
    GravarLog = false;
    SolicitaConfirmacao = false;
    // DadosEmail is public and may have been reset to null. The account object itself is kept and
    // only its contents are cleared.
    if (DadosEmail)
        DadosEmail->Limpar();
    return true;
}

std::shared_ptr<orvek::platform::MailTransport>
TEnviarEmail::DefinirTransportePadrao(std::shared_ptr<orvek::platform::MailTransport> pTransporte)
{
    // The old pointer is copied before the assignment overwrites it. A null argument puts a new
    // SMTP transport back; messages already created keep the one they hold.
    auto anterior = TransportePadrao();
    TransportePadrao() = pTransporte ? std::move(pTransporte) : orvek::platform::smtpTransport();
    return anterior;
}

// Enviar returns nothing: its outcome travels in MensagemEnvio, where exactly "OK" means success.
// An exception is turned into the same kind of text, so both sorts of failure share the path
// below.
bool TEnviarEmail::EnviarEmail()
{
    MensagemAmigavel.clear();
    try {
        Enviar();
    } catch (const std::exception& e) {
        MensagemEnvio = e.what();
    } catch (...) {
        MensagemEnvio = "erro desconhecido no envio de e-mail";
    }
    if (MensagemEnvio == "OK") {
        MensagemAmigavel = "E-mail Enviado";
        Erros.clear();
        return true;
    }
    MensagemAmigavel = "Não Foi Possível Enviar E-mail";
    Erros.push_back(MensagemEnvio);
    return false;
}

// Joins text and subject with three spaces: "Enviando dados." with subject "Assunto" is logged as
// "Enviando dados.   Assunto". An empty text leaves just the spaces and the subject.
void TEnviarEmail::Passo(const std::string& pTexto) { MsgLog.push_back(pTexto + "   " + Assunto); }

// The port, recipient, address and CA file checks come first and return before anything is logged
// or sent, so a message they stop adds nothing to MsgLog.
void TEnviarEmail::Enviar()
{
    if (!DadosEmail)
        DadosEmail = std::make_unique<tBaseEmail>();
    const tBaseEmail& conta = *DadosEmail;
    if (conta.Porta <= 0) {
        MensagemEnvio = "Porta de Envio Não Informada";
        return;
    }
    // Counts lines, not addresses: {"", ""} passes here and reaches the transport as an empty
    // recipient list.
    if (EmailDestino.empty()) {
        MensagemEnvio = "E-mail Destino Não Informado";
        return;
    }
    if (auto recusado = PrimeiroEnderecoRecusado(*this)) {
        MensagemEnvio = *recusado;
        return;
    }

    orvek::platform::MailAccount contaSmtp;
    contaSmtp.host = conta.HostSMTP;
    contaSmtp.port = conta.Porta;
    contaSmtp.user = conta.UserSMTP;
    contaSmtp.password = conta.SenhaSMTP;
    // SSL is tested first, so an account with both flags set uses implicit TLS, not STARTTLS.
    contaSmtp.security = conta.SSL   ? orvek::platform::MailSecurity::kImplicitTls
                         : conta.TLS ? orvek::platform::MailSecurity::kStartTls
                                     : orvek::platform::MailSecurity::kNone;
    contaSmtp.timeoutMs = TimeOut;
    contaSmtp.finalReplyTimeoutMs = TimeOutRespostaFinal;
    using orvek::platform::DeploySettings;
    if (auto ca = DeploySettings::optional("Seguranca", "ArquivoCA")) {
        const auto nativo = orvek::platform::toNativePath(*ca);
        // With the error_code overload a file system error does not throw; it counts as a missing
        // file. The send stops there instead of going on without the configured CA.
        std::error_code ec;
        if (!nativo || !fs::is_regular_file(*nativo, ec)) {
            MensagemEnvio = "\"" + DeploySettings::nativePath().string() + "\": [Seguranca] ArquivoCA \"" + *ca +
                            "\" não encontrado";
            return;
        }
        contaSmtp.caFile = nativo->string();
    }

    MsgLog.push_back("Antes de Enviar o E-mail: " + Assunto);
    Passo("Iniciando processo de envio.");
    Passo("Configurando o cabeçalho do e-mail.");

    orvek::platform::MailMessage mensagem;
    mensagem.fromAddress = conta.EmailEnvio();
    mensagem.fromName = conta.NomeEnvio;
    mensagem.subject = Assunto;
    mensagem.readReceipt = conta.SolicitarConfirmacao;
    // Puts CR LF between lines and none after the last. Unlike the address lists, empty lines are
    // kept and become blank lines in the body.
    for (std::size_t i = 0; i < Corpo.size(); ++i)
        mensagem.htmlBody += (i == 0 ? "" : "\r\n") + Corpo[i];
    Passo("");
    mensagem.to = LinhasNaoVazias(EmailDestino);
    mensagem.replyTo = EmailResposta;
    mensagem.cc = LinhasNaoVazias(EmailCopia);
    for (const std::string& linha : LinhasNaoVazias(Anexo)) {
        // A path that names no existing file is passed over, as callers
        // expect. Opened here once: what is sent is what was checked.
        const auto nativo = orvek::platform::toNativePath(linha);
        if (!nativo)
            continue;
        if (auto aberto = orvek::platform::openRegularFile(*nativo))
            mensagem.attachments.push_back({nativo->filename().string(), *aberto});
    }
    for (const orvek::platform::MailAttachment& anexo : AnexoAberto)
        mensagem.attachments.push_back(anexo);

    const bool temResposta = !mensagem.replyTo.empty();
    // The transport reports each step through the callback, which writes it to MsgLog. The ReplyTo
    // line has no MailStep of its own, so it is added just before the data step when a reply
    // address is set.
    const orvek::platform::Status resultado =
        Transporte->send(contaSmtp, mensagem, [this, temResposta](MailStep pPasso) {
            if (pPasso == MailStep::kSendData && temResposta)
                Passo("Processando lista ReplyTo.");
            Passo(TextoDoPasso(pPasso));
        });
    // Blocks the calling thread after a failed dialogue as well as a successful one. Messages
    // stopped by the checks above return without this wait.
    if (EsperaAposEnvio > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(EsperaAposEnvio));

    if (resultado.ok()) {
        Passo("Terminando e limpando.");
        MensagemEnvio = "OK";
    } else {
        Passo("");
        MsgLog.push_back(resultado.message());
        MsgLog.push_back("*** Erro ao Enviar o E-mail: " + Assunto);
        MensagemEnvio = resultado.message();
    }
    MsgLog.push_back("Depois de Enviar o E-mail: " + Assunto);
}
