// uRoboLog: TRoboLog, the application log (one file per entry in
// C:\ORVEKSISTEMAS\Orvek_Update\LogOrvek_Update\<yyyy>\<mm>\) and its log mail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/enumerado_geral.h"
#include "platform/date_time.h"

class TEnviarEmail;

// Appended as one more body line to every log mail when it is not blank. The
// update service sets it to its database connection parameters (never a
// password); empty at program start.
extern std::string ExtraTextoLogEmail;

class TRoboLog {
public:
    static constexpr const char* kPastaLog = "C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\";
    static constexpr const char* kAssuntoLog = "[Orvek_Update] Log do Aplicativo";

    // Writes one entry: a new file <yyyy>\<mm>\<18-digit stamp>.log (UTF-8, CR
    // LF after every line) holding the header of AddDadosLog and then pMsg
    // (its own line breaks become CR LF lines; any other control character but
    // the tab is written as "\xHH"). The file is created new: when
    // its name is taken (two entries in one millisecond) the next free
    // millisecond's name is used, so no entry replaces another. With
    // tmEnvioEmail the file is then mailed (EnviarMailLog), synchronously.
    // Never raises. An entry that cannot be written (a folder that cannot be
    // created, a full or read-only disk) goes, unmailed, to the system log
    // and stderr with the reason; so does the name of a log whose mail failed.
    static void GerarLogErro(const std::string& pMsg, TTipoLog pAcao);

    // Appends the header lines, then pLocalArq, pSituacao in decimal and
    // "Atualização Executada com Sucesso" ("NÃO Foi Possível Realizar
    // Atualização" when pSituacao is -1). Writes no file; an error while
    // filling is logged and mailed as "Ao Gerar Log Interno ...".
    static void CriarLogs(std::vector<std::string>& pMsgLog, const std::string& pLocalArq, int32_t pSituacao);

    // Appends the nine header lines: the date and time (dd/mm/yyyy hh:nn:ss),
    // the six station lines of TMaquinaDados, "VersaoAppRob: " with the running
    // program's file version, and 17 hyphens.
    static void AddDadosLog(std::vector<std::string>& pMsgLog);

    // The month folder of now (created with its parents when missing) + pAlias
    // (a folder of that name is created too), then the 18-digit stamp of now and
    // ".log", as Windows-form text. Raises std::runtime_error, naming the
    // folder, when the folder cannot be created.
    static std::string GetNomeArqLog(const std::string& pAlias);

    // Mails the file pNomeLog (Windows-form or native path) with subject
    // pAssunto to [EmailLog] Destinatario of the deployment settings, through
    // one of the four log accounts chosen at random; the body is the file's
    // lines and ExtraTextoLogEmail when it is not blank, each escaped as HTML
    // text (& < > " ' as entities, control characters as "\xHH"). False when the file
    // does not exist or the send fails; an exception is logged (never mailed)
    // as "Ao EnviarMailLog ..." and gives False. Blocks for the SMTP dialogue.
    static bool EnviarMailLog(const std::string& pNomeLog, const std::string& pAssunto);

    // The clock of the entries (nowDateTime unless a test installed another);
    // returns the previous one. An empty function restores the real clock.
    static std::function<orvek::platform::DateTime()> DefinirRelogio(std::function<orvek::platform::DateTime()> pRelogio);

private:
    // Fills the account of pEmail with log account n (0 to 3, at random) from
    // [EmailLog] Host, Prefixo, Dominio and Senha: address Prefixo + n in three
    // digits + "@" + Dominio as sender name, sender address and user; port 465,
    // SSL and TLS on, read receipt off. Raises "Erro ao Selecionar Conta de
    // Email: ..." when a setting is missing. True.
    static bool SelecionarContaEmail(TEnviarEmail& pEmail);
};
