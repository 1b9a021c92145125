// Model.ClassesEmail: tBaseEmail, one SMTP account with its sending options,
// and the e-mail address check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/enumerado_geral.h"

class TClassesEmail {
public:
    // True when pEmail matches the named pattern "VEMAIL" (anchored at both
    // ends). Does no IO.
    static bool ValidarEmail(const std::string& pEmail);
};

class tBaseEmail {
public:
    virtual ~tBaseEmail() = default;

    std::string SenhaSMTP;
    std::string HostSMTP;
    std::string UserSMTP;
    bool AutSeguro = false;   // carried; the send does not read it
    bool SSL = false;         // TLS from the first byte
    bool TLS = false;         // STARTTLS, required when SSL is off
    int32_t Porta = 0;
    std::string NomeEnvio;    // sender's display name
    int32_t ID_User = 0;      // carried only
    bool SolicitarConfirmacao = true; // ask for a read receipt
    bool UsarThread = false;  // carried; sends are always synchronous
    std::vector<std::string> Erros; // validation messages of this account
    int32_t Email_Timeout = 0;         // carried only
    bool Email_MostrarAguarde = false; // carried only
    bool Email_Confirmacao_Leitura = false; // carried only
    TModoEnvioEmail ModoEnvioEmail = TModoEnvioEmail::mFila; // carried for the queue service

    // The sender's address.
    const std::string& EmailEnvio() const { return FEmailEnvio; }
    // Stores pValor; when it is not empty and ValidarEmail rejects it, appends
    // "E-mail Inválido." to Erros. Never raises.
    void EmailEnvio(const std::string& pValor);

    // Clears the sender, host, user and password, zeroes ID_User and Porta,
    // switches SSL, TLS, AutSeguro and UsarThread off and sets ModoEnvioEmail
    // to mAguardarResposta; SolicitarConfirmacao, Erros and the Email_ fields
    // stay. True.
    bool Limpar();

private:
    std::string FEmailEnvio;
};
