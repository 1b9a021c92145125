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
    //   "<User|Password> do arquivo (<path>) não pode ser lido: <why the scrambler key cannot be used>"
    // The file is only read.
    static void CarregaServidorIni(orvek::platform::DatabaseConnection& pConnection, const std::string& pServidorIni);
};
