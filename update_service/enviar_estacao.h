// TEnviarEstacao: the daily station report. The service fills the properties
// from its settings and calls enviar, which sends one TEmpresa_Estacao to the
// update API with the station-report bearer token.
#pragma once

#include "update_service/api/api_entidades.h"
#include "update_service/ciclo_atualizacao.h"

// The properties are those of TDadosEnvioEstacao (update_service/ciclo_atualizacao.h).
class TEnviarEstacao : public TDadosEnvioEstacao {
public:
    TEnviarEstacao() = default;
    explicit TEnviarEstacao(const TDadosEnvioEstacao& pDados) : TDadosEnvioEstacao(pDados) {}

    // Sends the report. Raises "Informe o CNPJ" for a blank CNPJ, and the
    // client's error (EApiErro, or std::runtime_error for a missing deployment
    // setting) on any failure. The server's Boolean answer is not looked at.
    void enviar() const;

    // The entity enviar sends: the properties, this station's identity and the
    // service's own version.
    TEmpresa_Estacao Entidade() const;
};
