// TOrvekPGVeltra: fills a connection for the back-office PostgreSQL database
// named by a SERVIDOR.INI.
#pragma once

#include <string>

#include "platform/database_connection.h"

class TOrvekPGVeltra {
public:
    // Reads [PGSQL] Server, Port (default "5432"), Database, User and Password of
    // the Windows-form path pServidorIni (User and Password stored scrambled,
    // restored with TOrvekUtil::Criptografia "D"), and replaces the parameters
    // with Server, User_Name, Password, Port, Database, DriverID=PG,
    // CharacterSet=UTF8, in that order. Connects nothing. Raises
    // std::runtime_error with one of:
    //   "Caminho do Servidor.Ini não informado, favor verificar."
    //   "Arquivo <path> não encontrado, favor verificar."
    //   "<Server|Port|Database|User|Pass> inválid<o|a> no arquivo (<path>), ajuste antes de continuar."
    // or the one of RestaurarConferido when User or Password restores to no
    // legible text (the scrambler key does not match); such a text is never
    // put in the parameters. The file is only read.
    static void CarregaServidorIni(orvek::platform::DatabaseConnection& pConnection, const std::string& pServidorIni);

    // [PGSQL] User and Password of pServidorIni, restored and checked as
    // CarregaServidorIni does; raises std::runtime_error with the message of
    // RestaurarConferido for each that does not restore (joined by "; ").
    // "" for a missing key.
    struct TCredenciais {
        std::string User;
        std::string Password;
    };
    static TCredenciais LerCredenciais(const std::string& pServidorIni);
};
