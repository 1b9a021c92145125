// Model.EmailDLL: TEmailDLL, the sender of one e-mail of the fiscal library's
// queue (a row of Emails in Transmissoes.db with its child rows), which records
// the outcome in the row.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "fiscal_mail_service/conexao_servico.h"
#include "foundation/enviar_email.h"
#include "platform/database_connection.h"

class TEmailDLL {
public:
    // pObterConexao gives the shared connection; it is opened when closed and
    // left open (the queue pass closes it).
    explicit TEmailDLL(TObterConexao pObterConexao = ConexaoServico::Obter);
    virtual ~TEmailDLL() = default;

    // The guid of the row the next enviar sends; used as it stands (not trimmed).
    const std::string& GUID() const { return FGUID; }
    void GUID(const std::string& pValor) { FGUID = pValor; }

    // Sends the queued e-mail of GUID and blocks for the SMTP dialogue.
    // Returns normally after the server accepted the message and the row was
    // marked "E" (SyncBD false), or when the row is no longer queued ("G"):
    // then nothing is sent. Every failure raises std::runtime_error with its
    // message: "GUID não informado"; "GUID:(<guid>) não encontrado no banco de
    // dados"; "Faltam os dados de configuração da conta de envio" (the row is
    // parked as "X"); "GUID:(<guid>) não encontrado no cadastro de Destinos" or
    // "... de Mensagem"; the sender's error lines; a database error. A
    // password (senha) that does not restore to a legible text under the
    // scrambler key raises TErroRestauracao (erro_restauracao.h) naming the
    // database, [Emails] senha and the key, before any connection to the
    // server. Those leave the row as it was, except "X". The flags are carried
    // to the message (nothing is shown).
    void enviar(bool pMostrarAguarde, bool pSolicitaConfirmacao);

    // Raises "GUID não informado" for a blank GUID; otherwise False.
    bool SyncVeltra();

    // How long the "E" write after a successful send is retried while the
    // database stays locked (default 2 minutes, well past SQLite's busy
    // wait): losing that one write means sending the mail again.
    std::chrono::milliseconds EsperaGravacaoEnviado{std::chrono::minutes(2)};

private:
    void CarregarDestinos();
    void CarregarAnexos();
    void CarregarCorpo();
    void CarregarCopias();
    void GravarEnviado();

    TObterConexao FObterConexao;
    std::unique_ptr<TEnviarEmail> FEnvia;
    orvek::platform::DatabaseConnection* FCon = nullptr;
    std::string FGUID;
};
