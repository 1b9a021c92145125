// Model.EmailDLL: see email_dll.h.
#include "fiscal_mail_service/email_dll.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fiscal_mail_service/anexo_fila.h"
#include "fiscal_mail_service/erro_restauracao.h"
#include "foundation/orvek_data_set.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/database_query.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace {

using orvek::platform::DatabaseQuery;

[[noreturn]] void Falhar(const std::string& pMensagem) { throw std::runtime_error(pMensagem); }

// The value column of every child row of pGuid, in the order the database
// returns them.
std::vector<std::string> Filhos(orvek::platform::DatabaseConnection& pCon, const char* pSql, const std::string& pGuid,
                                const char* pColuna)
{
    std::unique_ptr<DatabaseQuery> qry;
    TOrvekDataSet::CriarQry(qry, pCon, false);
    struct Liberar {
        std::unique_ptr<DatabaseQuery>& q;
        ~Liberar() { TOrvekDataSet::FreeAndNilQuery(q); }
    } liberar{qry};
    qry->setSql(pSql);
    qry->setParam("guid", pGuid);
    qry->open();
    std::vector<std::string> valores;
    for (qry->first(); !qry->eof(); qry->next())
        valores.push_back(qry->fieldByName(pColuna).asString());
    return valores;
}

std::string Linhas(const std::vector<std::string>& pLinhas)
{
    std::string texto;
    for (const std::string& l : pLinhas)
        texto += l + "\r\n";
    return texto;
}

} // namespace

TEmailDLL::TEmailDLL(TObterConexao pObterConexao) : FObterConexao(std::move(pObterConexao)) {}

bool TEmailDLL::SyncVeltra()
{
    if (orvek::platform::trimmed(FGUID).empty())
        Falhar("GUID não informado");
    return false;
}

void TEmailDLL::CarregarDestinos()
{
    FEnvia->EmailDestino =
        Filhos(*FCon, "SELECT email_destino FROM Emails_Destinos WHERE guid_email = :guid", FGUID, "email_destino");
    if (FEnvia->EmailDestino.empty())
        Falhar("GUID:(" + FGUID + ") não encontrado no cadastro de Destinos");
}

void TEmailDLL::CarregarAnexos()
{
    // Opened here, once, by the rules of AnexoFila; a name refused by them is
    // passed over like a file that does not exist.
    const std::filesystem::path banco =
        orvek::platform::toNativePath(FCon->params().valueOr("Database")).value_or(std::filesystem::path());
    for (const std::string& anexo :
         Filhos(*FCon, "SELECT email_anexo FROM Emails_Anexos WHERE guid_email = :guid", FGUID, "email_anexo"))
        if (auto aberto = AnexoFila::Abrir(anexo, banco))
            FEnvia->AnexoAberto.push_back(std::move(*aberto));
}

void TEmailDLL::CarregarCorpo()
{
    FEnvia->Corpo = Filhos(*FCon, "SELECT body FROM Emails_Body WHERE guid_email = :guid", FGUID, "body");
    if (FEnvia->Corpo.empty())
        Falhar("GUID:(" + FGUID + ") não encontrado no cadastro de Mensagem");
}

void TEmailDLL::CarregarCopias()
{
    FEnvia->EmailCopia =
        Filhos(*FCon, "SELECT email_copia FROM Emails_Copia WHERE guid_email = :guid", FGUID, "email_copia");
}

void TEmailDLL::GravarEnviado()
{
    const auto limite = std::chrono::steady_clock::now() + EsperaGravacaoEnviado;
    for (;;) {
        try {
            FCon->execute("UPDATE Emails SET SituacaoEnvio = 'E', SyncBD = :sync WHERE guid = :guid",
                          {{"sync", int64_t{SyncVeltra() ? 1 : 0}}, {"guid", FGUID}});
            return;
        } catch (const orvek::platform::DatabaseError& e) {
            // Only a lock is waited out (each try waits SQLite's busy time
            // too); any other error is no better on a second try.
            const std::string texto = e.what();
            if (texto.find("locked") == std::string::npos && texto.find("busy") == std::string::npos)
                throw;
            if (std::chrono::steady_clock::now() >= limite)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

void TEmailDLL::enviar(bool pMostrarAguarde, bool pSolicitaConfirmacao)
{
    if (orvek::platform::trimmed(FGUID).empty())
        Falhar("GUID não informado");

    std::unique_ptr<DatabaseQuery> qry;
    struct Liberar {
        std::unique_ptr<TEnviarEmail>& envia;
        std::unique_ptr<DatabaseQuery>& qry;
        ~Liberar()
        {
            envia.reset();
            TOrvekDataSet::FreeAndNilQuery(qry);
        }
    } liberar{FEnvia, qry};

    try {
        FEnvia = std::make_unique<TEnviarEmail>();
        FEnvia->TimeOut = 6000;
        FEnvia->MostrarAguarde = pMostrarAguarde;
        FEnvia->SolicitaConfirmacao = pSolicitaConfirmacao;
        // The dialogue has ended when the send returns; a queue of many
        // e-mails must not wait after each one.
        FEnvia->EsperaAposEnvio = 0;

        FCon = &FObterConexao();
        FCon->connect();

        TOrvekDataSet::CriarQry(qry, *FCon, false);
        qry->setSql("SELECT guid, data, usuario_smtp, host_smtp, senha, ssl, tls, auto_seguro, porta, EmailEnvio, "
                    "NomeEnvio, EmailResposta, SituacaoEnvio, SyncBD, Assunto FROM Emails WHERE guid = :guid");
        qry->setParam("guid", FGUID);
        qry->open();
        if (qry->isEmpty())
            Falhar("GUID:(" + FGUID + ") não encontrado no banco de dados");
        // The row as it stands now, not as the pass listed it: an e-mail that
        // another pass or program has sent or parked meanwhile is not sent again.
        if (qry->fieldByName("SituacaoEnvio").asString() != "G")
            return;

        tBaseEmail& conta = *FEnvia->DadosEmail;
        conta.HostSMTP = qry->fieldByName("host_smtp").asString();
        conta.EmailEnvio(qry->fieldByName("EmailEnvio").asString());
        conta.NomeEnvio = qry->fieldByName("NomeEnvio").asString();
        FEnvia->EmailResposta = qry->fieldByName("EmailResposta").asString();
        conta.UserSMTP = qry->fieldByName("usuario_smtp").asString();
        // A missing or broken scrambler key, or another key than the one the
        // fiscal library scrambled with, would restore every password as
        // empty or garbage: that is an error of this machine, so nothing is
        // sent and the row stays queued.
        auto restaurada = TOrvekUtil::RestaurarConferido(qry->fieldByName("senha").asString(),
                                                         TOrvekUtil::TValorRestaurado::vrTexto,
                                                         FCon->params().valueOr("Database"), "Emails", "senha");
        if (!restaurada)
            throw TErroRestauracao(restaurada.status().message());
        conta.SenhaSMTP = *restaurada;
        // A port beyond 32 bits must not wrap into a valid one.
        const int64_t porta = qry->fieldByName("porta").asLargeInt();
        conta.Porta = porta < std::numeric_limits<int32_t>::min() || porta > std::numeric_limits<int32_t>::max()
                          ? -1
                          : static_cast<int32_t>(porta);
        conta.SSL = qry->fieldByName("ssl").asBoolean();
        conta.TLS = qry->fieldByName("tls").asBoolean();
        conta.AutSeguro = qry->fieldByName("auto_seguro").asBoolean();
        FEnvia->Assunto = qry->fieldByName("Assunto").asString();

        if (conta.HostSMTP.empty() || conta.EmailEnvio().empty() || conta.UserSMTP.empty() ||
            conta.SenhaSMTP.empty() || conta.Porta == 0) {
            FCon->execute("UPDATE Emails SET SituacaoEnvio = 'X' WHERE guid = :guid", {{"guid", FGUID}});
            Falhar("Faltam os dados de configuração da conta de envio");
        }

        CarregarDestinos();
        CarregarAnexos();
        CarregarCorpo();
        CarregarCopias();

        // Only a message the server accepted is marked sent.
        if (!FEnvia->EnviarEmail()) {
            if (!FEnvia->Erros.empty())
                Falhar(Linhas(FEnvia->Erros));
            if (!FEnvia->MsgLog.empty())
                Falhar(Linhas(FEnvia->MsgLog));
            Falhar("Falha ao enviar e-mail do GUID:(" + FGUID + ")");
        }
        GravarEnviado();
    } catch (const orvek::platform::DatabaseError& e) {
        Falhar(e.what());
    }
}
