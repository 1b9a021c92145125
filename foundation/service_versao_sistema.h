// TServiceVersaoSistema: the version-check API client. It logs in, asks for
// the published versions of one system and hands back the last one listed.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "foundation/atualizacao_sistemas.h"

// Why BuscarVersaoSistema returned nothing.
enum TMotivoSemVersao {
    msvNenhum,            // a version was returned
    msvLoginRecusado,     // the log-in was answered with an error status or no token
    msvFalhaRede,         // the log-in got no answer (refused, time-out, certificate)
    msvRespostaInvalida,  // the log-in answer was not what the contract says
    msvNenhumaVersao,     // the service listed no version
};

struct TSemVersao {
    TMotivoSemVersao Motivo = msvNenhum;
    std::string Mensagem;  // the failure's text (never a secret); "" for msvNenhum
};

std::ostream& operator<<(std::ostream& os, TMotivoSemVersao pMotivo);

class TServiceVersaoSistema {
public:
    static constexpr const char* kDispositivo = "ORvekServico";

    // Logs in to the version-check API ([ApiVersao] Url, CNPJ and Chave of the
    // deployment settings; device "ORvekServico"), then asks
    // Versao(pNomeSistema, pVersaoApp, "") with the bearer token. Returns a copy
    // of the last element of the list, or nullopt when the log-in fails in any
    // way or nothing is listed; pMotivo (when given) then says why. A failure of
    // the version query after a successful log-in raises EApiErro. A missing
    // deployment setting raises std::runtime_error naming the file and key.
    // Every call logs in anew; nothing is kept between calls. Blocks for two
    // HTTP requests.
    static std::optional<TAtualizacaoSistemas> BuscarVersaoSistema(const std::string& pNomeSistema,
                                                                   const std::string& pVersaoApp,
                                                                   TSemVersao* pMotivo = nullptr);

    // True when BuscarVersaoSistema returns a version; raises as it does.
    static bool ExisteAtualizacao(const std::string& pNomeSistema, const std::string& pVersaoApp,
                                  TSemVersao* pMotivo = nullptr);
};
