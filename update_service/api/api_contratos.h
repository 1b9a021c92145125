// The update API's service contracts (endpoint [ApiAtualizacao] Url, path
// "/api"): log-in, product versions and packages, station report; proxies over
// TApiCliente and the clients the deployment settings describe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/api_cliente.h"
#include "update_service/api/api_entidades.h"

namespace ApiAtualizacao {

// Every operation raises EApiErro on a transport failure, an error status or
// an answer of the wrong shape (see foundation/api_cliente.h).
class ILoginService {
public:
    virtual ~ILoginService() = default;
    // The configured login name and password; returns the access token ("" when none came).
    virtual std::string Login(const std::string& Emp, const std::string& chave) = 0;
};

class IVersaoSistema {
public:
    virtual ~IVersaoSistema() = default;
    // The current version of product Sistema ("PDVORVEK" or "VELTRA") for the
    // customer; nullopt when the server has no object for it.
    virtual std::optional<TVersao_Sistema> Dados(const std::string& CNPJ, const std::string& Sistema,
                                                 const std::string& Versao,
                                                 orvek::platform::DateTime DataLancamento) = 0;
    // The customer's package list for the station with disk serial Serial.
    virtual std::vector<TVersao_Pacote> Pacotes(const std::string& CNPJ, const std::string& Serial) = 0;
};

class IEmp {
public:
    virtual ~IEmp() = default;
    // Sends one station report; the server's Boolean answer (null reads false).
    virtual bool EmpresaEstacao(const TEmpresa_Estacao& estacao) = 0;
    // Declared by the server's contract; the kit does not call it.
    virtual std::vector<TEmpresas> getEmpresas(const std::string& campo, const std::string& valor) = 0;
};

// Proxies that call through pCliente, which must outlive them.
std::unique_ptr<ILoginService> LoginService(TApiCliente& pCliente);
std::unique_ptr<IVersaoSistema> VersaoSistema(TApiCliente& pCliente);
std::unique_ptr<IEmp> Emp(TApiCliente& pCliente);

// A client of the update API endpoint ([ApiAtualizacao] Url), without
// authorisation. Raises std::runtime_error naming the file and key when the
// setting is missing.
TApiCliente NovoCliente();

// Logs pCliente in with [ApiAtualizacao] Usuario and Senha and, when a token
// came back, makes every later request carry "Authorization: Bearer <token>".
// Returns the token ("" when the server sent none; the caller decides).
// Raises EApiErro when the log-in fails, std::runtime_error for a missing setting.
std::string Autenticar(TApiCliente& pCliente);

// A client for the station report: every request carries the bearer token
// [ApiAtualizacao] TokenEstacao; there is no log-in. Raises as NovoCliente.
TApiCliente NovoClienteEstacao();

} // namespace ApiAtualizacao
