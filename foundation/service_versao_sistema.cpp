// TServiceVersaoSistema: see service_versao_sistema.h.
#include "foundation/service_versao_sistema.h"

#include <stdexcept>

#include "foundation/api_cliente.h"
#include "foundation/api_versao_contratos.h"
#include "foundation/orvek_util_implantacao.h"

namespace {

// A missing setting is raised to the caller; it never becomes a reason in pMotivo.
std::string Configuracao(const char* pChave) { return TOrvekUtil::ConfiguracaoObrigatoria("ApiVersao", pChave); }

// Accepts a null pMotivo, so the failure paths need no check of their own.
void Anotar(TSemVersao* pMotivo, TMotivoSemVersao pQual, std::string pTexto)
{
    if (pMotivo) {
        pMotivo->Motivo = pQual;
        pMotivo->Mensagem = std::move(pTexto);
    }
}

} // namespace

std::ostream& operator<<(std::ostream& os, TMotivoSemVersao pMotivo)
{
    switch (pMotivo) {
    case msvNenhum: return os << "msvNenhum";
    case msvLoginRecusado: return os << "msvLoginRecusado";
    case msvFalhaRede: return os << "msvFalhaRede";
    case msvRespostaInvalida: return os << "msvRespostaInvalida";
    case msvNenhumaVersao: return os << "msvNenhumaVersao";
    }
    // Reached only by a value outside the enumerators: 9 prints as "TMotivoSemVersao(9)".
    return os << "TMotivoSemVersao(" << static_cast<int>(pMotivo) << ")";
}

std::optional<TAtualizacaoSistemas> TServiceVersaoSistema::BuscarVersaoSistema(const std::string& pNomeSistema,
                                                                               const std::string& pVersaoApp,
                                                                               TSemVersao* pMotivo)
{
    // Clears the result of an earlier call. An exception raised further down also leaves
    // msvNenhum, so that value means success only when the call returned.
    Anotar(pMotivo, msvNenhum, {});
    const std::string url = Configuracao("Url");
    const std::string cnpj = Configuracao("CNPJ");
    const std::string chave = Configuracao("Chave");

    TApiCliente cliente(url);
    // Has to precede the log-in, because the texts of its exceptions are copied into
    // pMotivo->Mensagem.
    cliente.OcultarEmErros(chave);
    std::string token;
    try {
        token = ApiVersao::LoginService(cliente)->Login(cnpj, chave, kDispositivo);
    } catch (const EApiErro& e) {
        // An HTTP status such as 500 counts as a refused log-in; an EApiErro of any other kind
        // than transport or HTTP counts as an invalid answer.
        Anotar(pMotivo,
               e.Tipo == teaTransporte ? msvFalhaRede : e.Tipo == teaHttp ? msvLoginRecusado : msvRespostaInvalida,
               e.what());
        return std::nullopt;
    } catch (const std::exception& e) {
        Anotar(pMotivo, msvRespostaInvalida, e.what());
        return std::nullopt;
    } catch (...) {
        Anotar(pMotivo, msvRespostaInvalida, "[LoginService/Login] falha desconhecida");
        return std::nullopt;
    }
    // A bearer header without a token would only be refused by the query.
    if (token.empty()) {
        Anotar(pMotivo, msvLoginRecusado, "[LoginService/Login] o servidor não devolveu token");
        return std::nullopt;
    }
    cliente.DefinirToken(token);

    // Stands outside the try block, so a failed query raises and cannot be mistaken for an empty
    // list.
    const auto lista = ApiVersao::VersaoSistema(cliente)->Versao(pNomeSistema, pVersaoApp, "");
    if (lista.empty()) {
        Anotar(pMotivo, msvNenhumaVersao,
               "[VersaoSistema/Versao] nenhuma versão listada para \"" + pNomeSistema + "\" " + pVersaoApp);
        return std::nullopt;
    }
    // The server's order decides, with no comparison of version numbers.
    return lista.back();
}

bool TServiceVersaoSistema::ExisteAtualizacao(const std::string& pNomeSistema, const std::string& pVersaoApp,
                                              TSemVersao* pMotivo)
{
    // False also covers a failed log-in; only pMotivo tells that from msvNenhumaVersao.
    return BuscarVersaoSistema(pNomeSistema, pVersaoApp, pMotivo).has_value();
}
