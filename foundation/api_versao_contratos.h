// The version-check API's service contracts (endpoint [ApiVersao] Url, path
// "/up"): the log-in and the version query, with proxies over TApiCliente.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/api_cliente.h"
#include "foundation/atualizacao_sistemas.h"

namespace ApiVersao {

// Operations raise EApiErro on a transport failure, an error status or an
// answer of the wrong shape (see api_cliente.h).
class ILoginService {
public:
    virtual ~ILoginService() = default;
    // The company's registration number, the key and the calling device's
    // name; returns the access token ("" when the server sent none).
    virtual std::string Login(const std::string& Emp, const std::string& chave, const std::string& disp) = 0;
    // Log-in by user name and password; not called by the kit.
    virtual std::string LogarMobile(const std::string& Usuario, const std::string& senha,
                                    const std::string& disp) = 0;
};

class IVersaoSistema {
public:
    virtual ~IVersaoSistema() = default;
    // The published versions of system Projeto for the caller's version
    // Revisao, in the server's order; data is sent as given (the kit sends "").
    virtual std::vector<TAtualizacaoSistemas> Versao(const std::string& Projeto, const std::string& Revisao,
                                                     const std::string& data) = 0;
};

// Proxies that call the operations through pCliente, which must outlive them.
std::unique_ptr<ILoginService> LoginService(TApiCliente& pCliente);
std::unique_ptr<IVersaoSistema> VersaoSistema(TApiCliente& pCliente);

} // namespace ApiVersao
