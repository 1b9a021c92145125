// The update API's service contracts: see api_contratos.h.
#include "update_service/api/api_contratos.h"

#include <stdexcept>

#include "foundation/api_json.h"
#include "foundation/orvek_util_implantacao.h"

namespace ApiAtualizacao {
namespace {

using TApiJson::NaRota;

// Turns each contract operation into one TApiCliente::Invocar call with the interface name, the
// operation name and a JSON object of named arguments, then converts the JSON answer to the
// declared C++ type inside NaRota, which gets the route name. The proxies hold only a reference to
// the client, so a token set in the client serves every proxy made over it. A client from
// NovoCliente has to pass through Autenticar before its queries carry a token; one from
// NovoClienteEstacao has its token from the start.
std::string Configuracao(const char* pChave)
{
    return TOrvekUtil::ConfiguracaoObrigatoria("ApiAtualizacao", pChave);
}

class TLoginServiceProxy final : public ILoginService {
public:
    explicit TLoginServiceProxy(TApiCliente& pCliente) : FCliente(pCliente) {}

    std::string Login(const std::string& Emp, const std::string& chave) override
    {
        // Registered before the request, because Invocar itself may throw and its error text must
        // not show the key.
        FCliente.OcultarEmErros(chave);
        // The last argument, false, sends the log-in without the bearer header even when the
        // client already holds a token; the other operations leave it at its default.
        const auto r = FCliente.Invocar("ILoginService", "Login", {{"Emp", Emp}, {"chave", chave}}, false);
        return NaRota("LoginService/Login", [&] { return TApiJson::ResultadoTexto(r, "Login"); });
    }

private:
    TApiCliente& FCliente;
};

class TVersaoSistemaProxy final : public IVersaoSistema {
public:
    explicit TVersaoSistemaProxy(TApiCliente& pCliente) : FCliente(pCliente) {}

    std::optional<TVersao_Sistema> Dados(const std::string& CNPJ, const std::string& Sistema,
                                         const std::string& Versao, orvek::platform::DateTime DataLancamento) override
    {
        const auto r = FCliente.Invocar("IVersaoSistema", "Dados",
                                        {{"CNPJ", CNPJ},
                                         {"Sistema", Sistema},
                                         {"Versao", Versao},
                                         {"DataLancamento", TApiJson::FormatarDataHora(DataLancamento)}});
        // Both an answer without content and a null result become nullopt here.
        return NaRota("VersaoSistema/Dados", [&] { return TApiJson::ResultadoObjeto<TVersao_Sistema>(r); });
    }

    std::vector<TVersao_Pacote> Pacotes(const std::string& CNPJ, const std::string& Serial) override
    {
        const auto r = FCliente.Invocar("IVersaoSistema", "Pacotes", {{"CNPJ", CNPJ}, {"Serial", Serial}});
        return NaRota("VersaoSistema/Pacotes", [&] { return TApiJson::ResultadoLista<TVersao_Pacote>(r); });
    }

private:
    TApiCliente& FCliente;
};

class TEmpProxy final : public IEmp {
public:
    explicit TEmpProxy(TApiCliente& pCliente) : FCliente(pCliente) {}

    bool EmpresaEstacao(const TEmpresa_Estacao& estacao) override
    {
        const auto r =
            FCliente.Invocar("IEmp", "EmpresaEstacao", {{"estacao", TApiJson::EntidadeParaJson(estacao)}});
        return NaRota("Emp/EmpresaEstacao", [&] { return TApiJson::ResultadoBooleano(r, "EmpresaEstacao"); });
    }

    std::vector<TEmpresas> getEmpresas(const std::string& campo, const std::string& valor) override
    {
        const auto r = FCliente.Invocar("IEmp", "getEmpresas", {{"campo", campo}, {"valor", valor}});
        return NaRota("Emp/getEmpresas", [&] { return TApiJson::ResultadoLista<TEmpresas>(r); });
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

std::unique_ptr<IEmp> Emp(TApiCliente& pCliente)
{
    return std::make_unique<TEmpProxy>(pCliente);
}

TApiCliente NovoCliente()
{
    return TApiCliente(Configuracao("Url"));
}

std::string Autenticar(TApiCliente& pCliente)
{
    // Both settings are read before any request, so a missing one raises without a log-in attempt.
    const std::string usuario = Configuracao("Usuario");
    const std::string senha = Configuracao("Senha");
    pCliente.OcultarEmErros(senha);
    const std::string token = LoginService(pCliente)->Login(usuario, senha);
    // An empty token is not stored: a token the client already had stays in force, and the caller
    // sees the empty result.
    if (!token.empty())
        pCliente.DefinirToken(token);
    return token;
}

TApiCliente NovoClienteEstacao()
{
    TApiCliente cliente(Configuracao("Url"));
    cliente.DefinirToken(Configuracao("TokenEstacao"));
    return cliente;
}

} // namespace ApiAtualizacao
