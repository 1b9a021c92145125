// UPrincipal: see orvek_fiscal_fila.h.
#include "fiscal_mail_service/orvek_fiscal_fila.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "fiscal_mail_service/dados_basicos.h"
#include "fiscal_mail_service/email_dll.h"
#include "fiscal_mail_service/erro_restauracao.h"
#include "fiscal_mail_service/orvek_update_classes.h"
#include "fiscal_mail_service/validar_sqlite.h"
#include "foundation/orvek_data_set.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/robo_log.h"
#include "platform/database_query.h"
#include "platform/stop_request.h"
#include "platform/win_path.h"

namespace {

// Works the mail queue from one timer: a tick calls Ck_Email, which checks the sending mode,
// brings the schema up to date, takes the connection and sends the rows in state G; LerTempoIni
// then sets the wait until the next tick. A failing step becomes a log entry through Registrar. An
// error that leaves the row loop is held until the query and the connection are closed, then
// raised again for Timer2Timer to log.
std::string Mensagem(const std::exception_ptr& pErro)
{
    try {
        std::rethrow_exception(pErro);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "erro desconhecido";
    }
}

} // namespace

void TOrvekFiscalFila::LogComEmail(const std::string& pMsg) { TRoboLog::GerarLogErro(pMsg, TTipoLog::tmEnvioEmail); }

TOrvekFiscalFila::TOrvekFiscalFila(orvek::platform::EventLoop& pLoop, TObterConexao pObterConexao, TLog pLog)
    : FTimer2(pLoop), FObterConexao(std::move(pObterConexao)), FLog(std::move(pLog))
{
    FTimer2.setInterval(orvek::platform::Millis(kIntervaloInicialMs));
    // The callback captures this, so the object must stay at its address while the timer can fire.
    FTimer2.setOnTimer([this] { Timer2Timer(); });
    FTimer2.setEnabled(true);
}

bool TOrvekFiscalFila::ServiceStart()
{
    if (auto pasta = orvek::platform::toNativePath(TRoboLog::kPastaLog)) {
        std::error_code ec;
        std::filesystem::create_directories(*pasta, ec);
    }
    // A station whose passes could not work does not report a good start:
    // without the scrambler key no queued password can be restored, without
    // the log mail no failure reaches anyone.
    using TOrvekUtil::TFormatoConfiguracao;
    static const std::vector<TOrvekUtil::TConfiguracaoExigida> kExigidas = {
        {"EmailLog", "Host"},
        {"EmailLog", "Prefixo"},
        {"EmailLog", "Dominio"},
        {"EmailLog", "Senha"},
        {"EmailLog", "Destinatario"},
        {"Seguranca", "ArquivoCA", TFormatoConfiguracao::fcArquivoOpcional},
    };
    FMotivoFalhaPartida.clear();
    std::vector<std::string> problemas = TOrvekUtil::VerificarImplantacao(kExigidas, {TRoboLog::kPastaLog});
    // A key of the right form that is not the one the fiscal library
    // scrambles with shows in its settings file's SMTP password: every queued
    // password would restore as garbage too. The database is not opened here.
    if (problemas.empty()) {
        TDadosBasicos dados;
        try {
            dados.LerDados();
        } catch (const std::exception&) {
            // Any other failure of the file is the passes' to log.
        }
        if (!dados.ErroSenhaSMTP().empty())
            problemas.push_back(dados.ErroSenhaSMTP());
    }
    for (const std::string& problema : problemas)
        FMotivoFalhaPartida += (FMotivoFalhaPartida.empty() ? "" : "\n") + problema;
    if (FMotivoFalhaPartida.empty())
        return true;
    Registrar("[ServiceStart] " + FMotivoFalhaPartida);
    return false;
}

void TOrvekFiscalFila::RegistrarUmaVez(const std::string& pMsg, const std::string& pCausa)
{
    if (FRegistradas.insert(pCausa).second)
        Registrar(pMsg);
}

void TOrvekFiscalFila::Timer2Timer()
{
    FTimer2.setEnabled(false);
    try {
        Ck_Email();
    } catch (...) {
        Registrar("Erro ao #1-Verificar Email: " + Mensagem(std::current_exception()));
    }
    // Reached after a failed pass too, because the catch above ends the error.
    LerTempoIni();
    FTimer2.setEnabled(true);
}

TModoEnvioEmail TOrvekFiscalFila::ModoEnvioEmail()
{
    TDadosBasicos dados;
    try {
        dados.LerDados();
    } catch (const TErroRestauracao& e) {
        RegistrarUmaVez("[ModoEnvioEmail] Erro: " + std::string(e.what()), e.what());
    } catch (...) {
        // The mode was read all the same (a password that cannot be restored
        // fails the read last); a read that failed before it leaves mFila.
        Registrar("[ModoEnvioEmail] Erro: " + Mensagem(std::current_exception()));
    }
    return dados.ModoEnvioEmail();
}

void TOrvekFiscalFila::LerTempoIni()
{
    try {
        TOrvek_UpdateClasses classes;
        classes.LerIni();
        int64_t minutos = classes.TempoCheckEmail();
        if (minutos < 1)
            minutos = 5;
        // 35792 minutes would be 2147520000 ms, more than 2147483647, so it is cut to 35791, which
        // gives 2147460000.
        if (minutos > kTempoMaximoMinutos)
            minutos = kTempoMaximoMinutos;
        FTimer2.setInterval(orvek::platform::Millis(minutos * 60 * 1000));
    } catch (...) {
        Registrar("Erro LerTempoIni: " + Mensagem(std::current_exception()));
    }
}

void TOrvekFiscalFila::Ck_Email()
{
    if (ModoEnvioEmail() != TModoEnvioEmail::mFila)
        return;

    try {
        TValidarSQLite validar(FObterConexao);
        validar.ValidarBancoDLL();
        // A rebuild refused to save a column is no failure of the pass, but
        // the database stays below the current version until someone acts.
        for (const std::string& aviso : validar.Processamento())
            RegistrarUmaVez("Ck_Email.ValidarBancoDLL: " + aviso, aviso);
    } catch (const TErroRestauracao& e) {
        RegistrarUmaVez("Erro Ck_Email.ValidarBancoDLL: " + std::string(e.what()), e.what());
        return;
    } catch (...) {
        Registrar("Erro Ck_Email.ValidarBancoDLL: " + Mensagem(std::current_exception()));
        return;
    }

    orvek::platform::DatabaseConnection* con = nullptr;
    try {
        con = &FObterConexao();
    } catch (...) {
        Registrar("Erro Ck_Email TConexao.GetConexao: " + Mensagem(std::current_exception()));
        return;
    }

    std::unique_ptr<orvek::platform::DatabaseQuery> qry;
    std::exception_ptr escapou;
    try {
        TOrvekDataSet::CriarQry(qry, *con, false);
        qry->setSql("SELECT guid, Tentativas, SituacaoEnvio FROM Emails WHERE SituacaoEnvio = :Sit ORDER BY data ");
        qry->setParam("Sit", "G");
        qry->open();
        if (!qry->isEmpty()) {
            qry->first();
            TEmailDLL email(FObterConexao);
            for (; !qry->eof(); qry->next()) {
                // A stop waits for the row being sent, not for the whole
                // queue: the rest stay queued for the next start.
                if (orvek::platform::stopRequested())
                    break;
                const std::string guid = qry->fieldByName("guid").asString();
                email.GUID(guid);
                try {
                    email.enviar(false, false);
                } catch (const TErroRestauracao& e) {
                    // The key, not the row: the row stays queued, no attempt
                    // is counted toward giving it up, and the one cause is
                    // logged once, not for every row at every pass.
                    RegistrarUmaVez("Erro ao Enviar Email do GUID(" + guid + "): " + e.what(), e.what());
                } catch (const std::exception& e) {
                    Registrar("Erro ao Enviar Email do GUID(" + guid + "): " + e.what());
                    // Only the one column, so a state the sender stored stays.
                    const int64_t tentativas = qry->fieldByName("Tentativas").asLargeInt();
                    if (tentativas < kLimiteTentativas)
                        con->execute("UPDATE Emails SET Tentativas = :t WHERE guid = :guid",
                                     {{"t", tentativas + 1}, {"guid", guid}});
                    else
                        con->execute("UPDATE Emails SET SituacaoEnvio = 'F' WHERE guid = :guid", {{"guid", guid}});
                }
            }
        }
    } catch (...) {
        escapou = std::current_exception();
    }

    try {
        TOrvekDataSet::FreeAndNilQuery(qry);
    } catch (...) {
        Registrar("Erro ao fechar tabala Email " + Mensagem(std::current_exception()));
    }
    try {
        con->disconnect();
    } catch (...) {
        Registrar("Erro ao fechar conexao SQLite " + Mensagem(std::current_exception()));
    }
    if (escapou)
        std::rethrow_exception(escapou);
}
