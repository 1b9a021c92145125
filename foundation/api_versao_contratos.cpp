// The version-check API's service contracts: see api_versao_contratos.h.
#include "foundation/api_versao_contratos.h"

#include "foundation/api_json.h"

namespace ApiVersao {
namespace {

// Turns calls on the two service interfaces into TApiCliente requests and converts the JSON
// results into C++ values. A method passes the interface name, operation name and named arguments
// to Invocar, then reads the answer inside NaRota so that a shape error carries the route. The
// proxies hold only a reference to the client, so those made on the same client share whatever
// state it keeps.
class TLoginServiceProxy final : public ILoginService {
public:
    explicit TLoginServiceProxy(TApiCliente& pCliente) : FCliente(pCliente) {}

    std::string Login(const std::string& Emp, const std::string& chave, const std::string& disp) override
    {
        // The key goes to OcultarEmErros before Invocar sends it, so an error from this very
        // request comes after the registration.
        FCliente.OcultarEmErros(chave);
        const auto r = FCliente.Invocar("ILoginService", "Login", {{"Emp", Emp}, {"chave", chave}, {"disp", disp}},
                                        false);
        // The conversion is passed as a lambda because it has to run inside NaRota's try block. A
        // wrong type then reads "[LoginService/Login] resposta inválida da API: ...".
        return TApiJson::NaRota("LoginService/Login", [&] { return TApiJson::ResultadoTexto(r, "Login"); });
    }

    std::string LogarMobile(const std::string& Usuario, const std::string& senha, const std::string& disp) override
    {
        // Same order as in Login, here for the password.
        FCliente.OcultarEmErros(senha);
        const auto r = FCliente.Invocar("ILoginService", "LogarMobile",
                                        {{"Usuario", Usuario}, {"senha", senha}, {"disp", disp}}, false);
        return TApiJson::NaRota("LoginService/LogarMobile", [&] { return TApiJson::ResultadoTexto(r, "LogarMobile"); });
    }

private:
    TApiCliente& FCliente;
};

class TVersaoSistemaProxy final : public IVersaoSistema {
public:
    explicit TVersaoSistemaProxy(TApiCliente& pCliente) : FCliente(pCliente) {}

    std::vector<TAtualizacaoSistemas> Versao(const std::string& Projeto, const std::string& Revisao,
                                             const std::string& data) override
    {
        // Leaves out the last argument, which both log-ins pass as false, and so takes Invocar's
        // default.
        const auto r = FCliente.Invocar("IVersaoSistema", "Versao",
                                        {{"Projeto", Projeto}, {"Revisao", Revisao}, {"data", data}});
        // One malformed element fails the whole list; a null result gives an empty one.
        return TApiJson::NaRota("VersaoSistema/Versao", [&] { return TApiJson::ResultadoLista<TAtualizacaoSistemas>(r); });
    }

private:
    TApiCliente& FCliente;
};

} // namespace

std::unique_ptr<ILoginService> LoginService(TApiCliente& pCliente)
{
    return std::make_unique<TLoginServiceProxy>(pCliente);
}

std::unique_ptr<IVersaoSistema> VersaoSistema(TApiCliente& pCliente)
{
    return std::make_unique<TVersaoSistemaProxy>(pCliente);
}

} // namespace ApiVersao
