// TOrvekPGVeltra: see orvek_pg_veltra.h.
#include "foundation/orvek_pg_veltra.h"

#include <stdexcept>

#include "foundation/orvek_util_criptografia.h"
#include "foundation/orvek_util_ini.h"
#include "platform/win_path.h"

namespace {

std::string Aparado(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace

void TOrvekPGVeltra::CarregaServidorIni(orvek::platform::DatabaseConnection& pConnection,
                                        const std::string& pServidorIni)
{
    if (Aparado(pServidorIni).empty())
        throw std::runtime_error("Caminho do Servidor.Ini não informado, favor verificar.");
    if (!orvek::platform::fileExists(pServidorIni))
        throw std::runtime_error("Arquivo " + pServidorIni + " não encontrado, favor verificar.");

    using TOrvekUtil::LerStringIni;
    const std::string server = LerStringIni(pServidorIni, "PGSQL", "Server", "");
    const std::string port = LerStringIni(pServidorIni, "PGSQL", "Port", "5432");
    const std::string database = LerStringIni(pServidorIni, "PGSQL", "Database", "");
    const std::string user = TOrvekUtil::Criptografia("D", LerStringIni(pServidorIni, "PGSQL", "User", ""));
    const std::string password = TOrvekUtil::Criptografia("D", LerStringIni(pServidorIni, "PGSQL", "Password", ""));

    const std::string fim = pServidorIni + "), ajuste antes de continuar.";
    if (Aparado(server).empty())
        throw std::runtime_error("Server inválido no arquivo (" + fim);
    if (Aparado(port).empty())
        throw std::runtime_error("Port inválida no arquivo (" + fim);
    if (Aparado(database).empty())
        throw std::runtime_error("Database inválida no arquivo (" + fim);
    if (Aparado(user).empty())
        throw std::runtime_error("User inválido no arquivo (" + fim);
    if (Aparado(password).empty())
        throw std::runtime_error("Pass inválido no arquivo (" + fim);

    auto& p = pConnection.params();
    p.clear();
    p.set("Server", server);
    p.set("User_Name", user);
    p.set("Password", password);
    p.set("Port", port);
    p.set("Database", database);
    p.set("DriverID", "PG");
    p.set("CharacterSet", "UTF8");
}
