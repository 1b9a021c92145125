// Model.EnviarEmail: TEnviarEmail, one outgoing e-mail with its SMTP account,
// sent over SMTP with its result texts and step log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/classes_email.h"
#include "foundation/enumerado_geral.h"
#include "platform/mail_transport.h"

class TEnviarEmail {
public:
    TEnviarEmail();
    virtual ~TEnviarEmail() = default;
    TEnviarEmail(const TEnviarEmail&) = delete;
    TEnviarEmail& operator=(const TEnviarEmail&) = delete;

    std::vector<std::string> EmailCopia;       // CC addresses, one a line
    std::vector<std::string> EmailCopiaOculta; // carried; blind copies are not sent
    std::vector<std::string> Corpo;            // body lines, sent unchanged as HTML
    std::vector<std::string> Anexo;            // attachment paths (Windows-form or native)
    // Attachments the caller opened itself (after its own checks), sent after
    // those of Anexo from their descriptors.
    std::vector<orvek::platform::MailAttachment> AnexoAberto;
    std::string MensagemEnvio;                 // "OK" or the error text of the last send
    bool GravarLog = false;                    // carried only
    bool SolicitaConfirmacao = false;          // carried; the account's flag decides
    std::unique_ptr<tBaseEmail> DadosEmail;    // the account, owned (may be replaced)
    int32_t Prioridade = 0;                    // carried only
    std::string Assunto;
    int32_t TimeOut = 1950;                    // ms for the connect and each server wait
    // ms waited for the server's reply after the message's end (the mail
    // standard's 10 minutes): a server that scans the message answers late,
    // and a mail given up then would be sent again.
    int32_t TimeOutRespostaFinal = 600000;
    int32_t EsperaAposEnvio = 150;             // ms waited after each SMTP dialogue (0: none)
    std::string EmailResposta;                 // reply-to address
    std::vector<std::string> EmailDestino;     // recipient addresses, one a line
    bool MostrarAguarde = false;               // carried; nothing is shown
    int32_t EsquerdaMsg = 500;
    int32_t TopoMsg = 350;
    int32_t LarguraMsg = 250;
    int32_t AlturaMsg = 35;
    std::string TextoMensagem = "Processando E-mail...";
    std::vector<std::string> MsgLog;           // step log of every send of this object
    TModoEnvioEmail ModoEnvioEmail = TModoEnvioEmail::mFila; // carried only
    std::vector<std::string> Erros;            // error texts of failed sends
    int32_t CodigoRetorno = 0;                 // carried only
    std::string MsgRetornoEnvio;               // carried only
    std::string Guid;                          // id of the queued e-mail being sent
    int64_t Id = 0;                            // carried only
    std::string MensagemAmigavel;              // "E-mail Enviado" / "Não Foi Possível Enviar E-mail"

    // Clears Guid, the copies, body, attachments (both lists), MensagemEnvio, Assunto,
    // EmailResposta, EmailDestino and Erros, GravarLog and SolicitaConfirmacao,
    // and the account (tBaseEmail::Limpar). MsgLog, MensagemAmigavel, TimeOut
    // and the waiting-message fields stay. True.
    bool Limpar();

    // Sends the message and blocks for the whole SMTP dialogue. True, with
    // MensagemEnvio "OK", MensagemAmigavel "E-mail Enviado" and Erros emptied,
    // only when the server accepted the message. Otherwise False, MensagemEnvio
    // holds the reason ("Porta de Envio Não Informada", "E-mail Destino Não
    // Informado", a refused address, a missing CA file, or the transport's
    // error), MensagemAmigavel "Não Foi Possível Enviar E-mail" and the reason
    // is appended to Erros. An address holding CR, LF, NUL, '<' or '>' fails
    // before any connection. Never raises.
    bool EnviarEmail();

    // The transport every new message uses (the libcurl one unless a test
    // installed another); returns the previous one. Not thread-safe: install
    // before messages are created.
    static std::shared_ptr<orvek::platform::MailTransport>
    DefinirTransportePadrao(std::shared_ptr<orvek::platform::MailTransport> pTransporte);

    // This message's transport, taken from the default at creation.
    std::shared_ptr<orvek::platform::MailTransport> Transporte;

private:
    void Enviar();
    void Passo(const std::string& pTexto);
};
