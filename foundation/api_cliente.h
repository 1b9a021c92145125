// TApiCliente: the client of one endpoint of the maker's API. It calls an
// operation of a service contract as POST <base>/<contract without its
// leading I>/<operation> with the named arguments as one JSON object, and
// hands back the result unwrapped (see docs/api.md). One client per use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/api_erro.h"
#include "platform/http_request.h"

class TApiCliente {
public:
    // pUrlBase: the endpoint's base address ("http://host:port/api"); trailing
    // slashes are dropped. Reads [Seguranca] ArquivoCA of the deployment
    // settings (a CA bundle trusted besides the system store).
    explicit TApiCliente(std::string pUrlBase);

    // From now on every request carries "Authorization: Bearer <pToken>".
    // The token is never shown in an error text.
    void DefinirToken(const std::string& pToken);

    // A secret (password, key) that an error text of this client must never
    // show; where one would stand, "***" is shown instead.
    void OcultarEmErros(const std::string& pSegredo);

    // Calls the operation and returns its result: the "value" member of a
    // wrapped answer ({"value": ...} beside "$"/"@" members only), or the bare
    // answer; null for 204, an empty body or null. Raises EApiErro: teaTransporte
    // (no answer, time-out, a body over the size cap, a missing CA file),
    // teaHttp (status not 2xx, with the server's error code and message when
    // it sent {"error":{"code":..,"message":..}}), teaResposta (not JSON).
    // Every message starts with "[<Contract>/<operation>] ". pComToken false
    // sends no Authorization header even when a token is set (log-ins). Blocks.
    nlohmann::json Invocar(std::string_view pContrato, std::string_view pOperacao,
                           const nlohmann::json& pParametros, bool pComToken = true) const;

    const std::string& UrlBase() const { return FUrlBase; }

    // Time-outs and the size cap of every client, process-wide (tests shorten them).
    static orvek::platform::HttpLimits Limites();
    static void DefinirLimites(const orvek::platform::HttpLimits& pLimites);

private:
    std::string Ocultar(std::string pTexto) const;
    // A text of the server as a message shows it: secrets masked, control
    // characters as "\xHH", then cut to 300 bytes.
    std::string Exibivel(const std::string& pTexto) const;

    std::string FUrlBase;
    std::string FToken;
    std::string FArquivoCA;       // native path, or "" for none
    std::string FErroConfiguracao;  // why the CA setting cannot be used, or ""
    std::vector<std::string> FSegredos;
};
