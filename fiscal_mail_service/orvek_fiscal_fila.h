// UPrincipal: TOrvekFiscalFila, the fiscal mail queue service object. Its one
// timer runs a queue pass per tick: the sending-mode gate, the schema upkeep
// of Transmissoes.db and one send attempt per queued e-mail, counting failed
// attempts. Every failure is logged (and mailed); none leaves a tick.
//
// Life-cycle: the timer is armed at 5000 ms when the object is created, so the
// first pass comes 5 s after the program starts whatever the settings say;
// each tick switches the timer off, runs the pass, reads [Tempo] Email and
// switches the timer on again, so the next pass comes that many minutes after
// the end of this one and passes never overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "fiscal_mail_service/conexao_servico.h"
#include "foundation/enumerado_geral.h"
#include "platform/event_loop.h"

class TOrvekFiscalFila {
public:
    static constexpr const char* kNomeServico = "OrvekFiscalFila";
    static constexpr int kIntervaloInicialMs = 5000;
    // Failed attempts after which a further failure gives the e-mail up ("F").
    static constexpr int64_t kLimiteTentativas = 50;
    // The largest [Tempo] Email whose milliseconds fit the 32-bit interval.
    static constexpr int32_t kTempoMaximoMinutos = 2147483647 / 60000;

    // One log entry, mailed (TRoboLog with tmEnvioEmail unless a test gives
    // another).
    using TLog = std::function<void(const std::string&)>;
    static void LogComEmail(const std::string& pMsg);

    // pObterConexao is the connection of the upkeep, the sender and the pass.
    TOrvekFiscalFila(orvek::platform::EventLoop& pLoop, TObterConexao pObterConexao = ConexaoServico::Obter,
                     TLog pLog = LogComEmail);

    // The start handler: makes the log folder with its parents, then checks
    // the deployment the passes need (the scrambler key of the queued
    // passwords, the log mail's settings, the CA file when one is named, a
    // writable log folder) and, when all is in place, that Orvek_DLL.ini's
    // [EMAIL] SenhaSMTP restores under that key (a key of the right form that
    // is not the fiscal library's). False when something is missing or does
    // not match: the service then does not start and MotivoFalhaPartida says
    // why (also logged). Reads no database; leaves the timer alone.
    bool ServiceStart();
    // Why the last ServiceStart refused, a line a problem (as the service
    // host and the manager show a start error); "" after a good start.
    const std::string& MotivoFalhaPartida() const { return FMotivoFalhaPartida; }
    // The tick: timer off, Ck_Email, LerTempoIni, timer on. Never raises.
    void Timer2Timer();
    // One queue pass; failures reach only the log, except what escapes the
    // clean-up (the tick logs that). Blocks on the database and SMTP. A stop
    // request (stop_request.h) ends it between two rows: the row being sent
    // is finished, the others stay queued and uncounted. A queued password
    // (or connection login) that does not restore under the scrambler key is
    // logged once while the process runs; its row stays queued and no failed
    // attempt is counted for it.
    void Ck_Email();

    orvek::platform::Timer& Timer2() { return FTimer2; }

private:
    // The fiscal library's sending mode ([EMAIL] Email_Modo_Envio of
    // Orvek_DLL.ini); mFila when the file cannot be read (logged). A
    // SenhaSMTP that does not restore is logged once and leaves the mode the
    // file's.
    TModoEnvioEmail ModoEnvioEmail();
    // The interval from [Tempo] Email: below 1 counts as 5, above
    // kTempoMaximoMinutos as that. Errors are logged; the interval stays.
    void LerTempoIni();
    void Registrar(const std::string& pMsg) { FLog(pMsg); }
    // Logs pMsg unless pCausa was logged before while the process runs.
    void RegistrarUmaVez(const std::string& pMsg, const std::string& pCausa);

    orvek::platform::Timer FTimer2;
    TObterConexao FObterConexao;
    TLog FLog;
    std::string FMotivoFalhaPartida;
    // Causes already logged that every pass would meet again: the schema
    // upkeep's notes (a refused rebuild) and values that do not restore under
    // the scrambler key. Each is logged once while the process runs.
    std::set<std::string> FRegistradas;
};
