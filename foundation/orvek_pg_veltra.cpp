// TOrvekPGVeltra: see orvek_pg_veltra.h.
#include "foundation/orvek_pg_veltra.h"

#include <stdexcept>

#include "foundation/orvek_util_criptografia.h"
#include "foundation/orvek_util_ini.h"
#include "platform/win_path.h"
#include "platform/text_trim.h"

TOrvekPGVeltra::TCredenciais TOrvekPGVeltra::LerCredenciais(const std::string& pServidorIni)
{
    std::string erros;
    auto restaurar = [&](const char* pChave) {
        auto valor = TOrvekUtil::RestaurarConferido(TOrvekUtil::LerStringIni(pServidorIni, "PGSQL", pChave, ""),
                                                    TOrvekUtil::TValorRestaurado::vrTexto, pServidorIni, "PGSQL", pChave);
        if (!valor)
            erros += (erros.empty() ? "" : "; ") + valor.status().message();
        return valor.valueOr(std::string());
    };
    TCredenciais credenciais;
    credenciais.User = restaurar("User");
    credenciais.Password = restaurar("Password");
    if (!erros.empty())
        throw std::runtime_error(erros);
    return credenciais;
}

void TOrvekPGVeltra::CarregaServidorIni(orvek::platform::DatabaseConnection& pConnection,
                                        const std::string& pServidorIni)
{
    if (orvek::platform::trimmed(pServidorIni).empty())
        throw std::runtime_error("Caminho do Servidor.Ini não informado, favor verificar.");
    if (!orvek::platform::fileExists(pServidorIni))
        throw std::runtime_error("Arquivo " + pServidorIni + " não encontrado, favor verificar.");

    using TOrvekUtil::LerStringIni;
    const std::string server = LerStringIni(pServidorIni, "PGSQL", "Server", "");
    const std::string port = LerStringIni(pServidorIni, "PGSQL", "Port", "5432");
    const std::string database = LerStringIni(pServidorIni, "PGSQL", "Database", "");
    const TCredenciais credenciais = LerCredenciais(pServidorIni);
    const std::string& user = credenciais.User;
    const std::string& password = credenciais.Password;

    const std::string fim = pServidorIni + "), ajuste antes de continuar.";
    if (orvek::platform::trimmed(server).empty())
        throw std::runtime_error("Server inválido no arquivo (" + fim);
    if (orvek::platform::trimmed(port).empty())
        throw std::runtime_error("Port inválida no arquivo (" + fim);
    if (orvek::platform::trimmed(database).empty())
        throw std::runtime_error("Database inválida no arquivo (" + fim);
    if (orvek::platform::trimmed(user).empty())
        throw std::runtime_error("User inválido no arquivo (" + fim);
    if (orvek::platform::trimmed(password).empty())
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
