// EApiErro: the one exception the maker's API clients raise (transport,
// error status, malformed or wrongly shaped answer).
#pragma once

#include <stdexcept>
#include <string>

enum TTipoErroApi {
    teaTransporte,  // no answer: refused, time-out, certificate, answer over the size cap
    teaHttp,        // the server answered with a status that is not 2xx
    teaResposta,    // a 2xx answer that is not JSON or not of the expected shape
};

class EApiErro : public std::runtime_error {
public:
    EApiErro(TTipoErroApi pTipo, const std::string& pMensagem, long pStatusHttp = 0, std::string pCodigo = {})
        : std::runtime_error(pMensagem), Tipo(pTipo), StatusHttp(pStatusHttp), Codigo(std::move(pCodigo))
    {
    }

    TTipoErroApi Tipo;
    long StatusHttp;     // the HTTP status of a teaHttp error, else 0
    std::string Codigo;  // the "code" of the server's error object, when it sent one
};
