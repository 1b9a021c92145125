// TConexao: the one process-wide connection to the database that the working
// folder's classification (TAplicUso) names, configured anew at every connect.
#pragma once

#include <string>
#include <vector>

#include "fiscal_mail_service/aplic_uso.h"
#include "platform/database_connection.h"

// The state (this object, the connection, the client-library paths and the
// classification) comes into being with the first GetInstance and lives until
// LiberarConexao or program end. One thread at a time; nothing is locked.
class TConexao {
public:
    static constexpr const char* kDriverSqlServer = "MSSQL";

    // The one instance. The first call classifies PathTrabalho (the connection
    // data are read once per process); later calls ignore their argument. When
    // the classification raises, the error passes to the caller and nothing is
    // kept, so the next call starts afresh.
    static TConexao& GetInstance(const std::string& PathTrabalho);

    // The connection, open when it could be opened. Open already: returned as
    // it is, MsgErros untouched. Otherwise the parameters are rewritten and
    // checked, the client library looked up and the connect tried: its error,
    // after the check and library lines, is the last line of MsgErros; a
    // success empties MsgErros. Never raises for a failed connect (a later
    // statement connects again and raises then). When the classification's
    // login did not restore (TAplicUso::ErrosRestauracao) no connect is
    // tried: raises TErroRestauracao with those reasons, which MsgErros also
    // holds. Blocks on the engine.
    orvek::platform::DatabaseConnection& GetConexao();

    // Disconnects c and rewrites its parameter lines from the connection data,
    // after checking those (the check lines go to MsgErros).
    void AlimentarParametrosConexao(orvek::platform::DatabaseConnection& c);

    // Every line of MsgErros followed by CR LF; "" for none.
    std::string GetConexaoErros() const;
    // The non-empty lines of MsgErros.
    std::vector<std::string> GetErros() const;
    // The client-library path recorded for the current driver ("PG" or
    // "SQLite"); "" when none was found or for another driver.
    std::string GetLink() const;

    // Tries a connection with these values on a connection of its own, which
    // is closed again. "" on success, otherwise the engine's message. The
    // shared state is not touched. Blocks on the engine.
    std::string TestarParametrosConexao(const std::string& aServer, const std::string& aUser,
                                        const std::string& aPassWord, const std::string& aPort,
                                        const std::string& aDatabase, const std::string& aDriveID);

    // The classification behind the connection data.
    TAplicUso& AplicUso();

    // The folder looked in for the client libraries: the running program's own
    // folder unless one was set here (tests); "" restores that.
    static void DefinirPastaBibliotecas(const std::string& pPasta);

private:
    TConexao() = default;
    friend struct EstadoConexao;

    // Sets MsgErros to the classification's restore errors, then writes one
    // line per missing item; true when lines were written.
    bool ValidarParametrosConexao();
    // Records the client library of the current driver when it is present in
    // the program's folder, else writes the line that says it is not.
    void ConfigurarBibliotecaCliente();
};

// Frees the whole process-wide state; the next GetInstance starts afresh.
void LiberarConexao();
