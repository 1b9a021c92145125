// TEnviarEstacao: the daily station report. The service fills the properties
// from its settings and calls enviar, which sends one TEmpresa_Estacao to the
// update API with the station-report bearer token.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"
#include "update_service/api/api_entidades.h"

class TEnviarEstacao {
public:
    std::string empresa_cnpj;
    std::string versao_veltra;
    orvek::platform::DateTime dt_veltra = 0;
    std::string versao_pdv;
    orvek::platform::DateTime dt_pdv = 0;
    std::string config_ini;
    int32_t config_origem = 0;
    int32_t config_banco = 0;
    std::string config_veltra;
    std::string config_pdv;
    int32_t config_tempo = 0;
    std::string config_servidor_ini;
    std::string config_pasta_atualiza;
    orvek::platform::DateTime dt_iniciado = 0;

    // Sends the report. Raises "Informe o CNPJ" for a blank CNPJ, and the
    // client's error (EApiErro, or std::runtime_error for a missing deployment
    // setting) on any failure. The server's Boolean answer is not looked at.
    void enviar() const;

    // The entity enviar sends: the properties, this station's identity and the
    // service's own version.
    TEmpresa_Estacao Entidade() const;
};
