// Model.ClassesEmail: see classes_email.h.
#include "foundation/classes_email.h"

#include "foundation/expressao_regular.h"

// Checks sender addresses against a named pattern and resets an SMTP account. The setter keeps
// even a rejected address, so callers must look at Erros, which grows with each rejection.
bool TClassesEmail::ValidarEmail(const std::string& pEmail) { return TExpressaoRegular::Encontra("VEMAIL", pEmail); }

void tBaseEmail::EmailEnvio(const std::string& pValor)
{
    FEmailEnvio = pValor;
    // Empty is let through, so a sender can be unset without an error.
    if (!pValor.empty() && !TClassesEmail::ValidarEmail(pValor))
        Erros.push_back("E-mail Inválido.");
}

bool tBaseEmail::Limpar()
{
    FEmailEnvio.clear();
    NomeEnvio.clear();
    HostSMTP.clear();
    UserSMTP.clear();
    SenhaSMTP.clear();
    ID_User = 0;
    Porta = 0;
    SSL = false;
    TLS = false;
    AutSeguro = false;
    UsarThread = false;
    ModoEnvioEmail = TModoEnvioEmail::mAguardarResposta;
    return true;
}
