// TApiCliente: see api_cliente.h.
#include "foundation/api_cliente.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "foundation/api_json.h"
#include "platform/deploy_settings.h"
#include "platform/json_nesting.h"
#include "platform/win_path.h"

namespace {

using orvek::platform::HttpLimits;

std::mutex g_limitesMutex;
HttpLimits g_limites;

constexpr size_t kMaxTextoServidor = 300;   // the server's own texts, cut to this in messages

// Control characters of the server's text (CR, LF, NUL, ESC...) shown as
// "\xHH": a server must not start a line of a log or a report of its own.
std::string SemControles(const std::string& pTexto)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string saida;
    for (const char c : pTexto) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            saida += "\\x";
            saida += kHex[u >> 4];
            saida += kHex[u & 15];
        } else {
            saida += c;
        }
    }
    return saida;
}

// Cut to kMaxTextoServidor bytes, never inside a UTF-8 character.
std::string Curto(const std::string& pTexto)
{
    if (pTexto.size() <= kMaxTextoServidor)
        return pTexto;
    size_t fim = kMaxTextoServidor;
    while (fim > 0 && (static_cast<unsigned char>(pTexto[fim]) & 0xC0) == 0x80)
        --fim;
    return pTexto.substr(0, fim) + "...";
}

// A member of the error object as text: only a scalar is a text; an object or
// a list there is no error the client can show (nullopt).
std::optional<std::string> TextoDe(const nlohmann::json& pValor)
{
    if (pValor.is_string())
        return pValor.get<std::string>();
    if (pValor.is_null())
        return std::string();
    if (pValor.is_structured())
        return std::nullopt;
    return pValor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body parsed, or discarded when it is not JSON or nests deeper than the
// kit reads (the parse, copies and dumps recurse once a level).
nlohmann::json JsonLimitado(const std::string& pCorpo)
{
    if (!orvek::platform::jsonNestingWithin(pCorpo))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(pCorpo, nullptr, false);
}

// The wrapped form {"value": ...}; "$"/"@" members beside it do not count.
bool Embrulhado(const nlohmann::json& pCorpo)
{
    if (!pCorpo.is_object() || !pCorpo.contains("value"))
        return false;
    for (const auto& [nome, valor] : pCorpo.items())
        if (nome != "value" && !TApiJson::MembroIgnorado(nome))
            return false;
    return true;
}

} // namespace

TApiCliente::TApiCliente(std::string pUrlBase) : FUrlBase(std::move(pUrlBase))
{
    while (!FUrlBase.empty() && FUrlBase.back() == '/')
        FUrlBase.pop_back();
    using orvek::platform::DeploySettings;
    if (auto ca = DeploySettings::optional("Seguranca", "ArquivoCA")) {
        const auto nativo = orvek::platform::toNativePath(*ca);
        std::error_code ec;
        if (nativo && std::filesystem::is_regular_file(*nativo, ec))
            FArquivoCA = nativo->string();
        else
            FErroConfiguracao = "\"" + DeploySettings::nativePath().string() + "\": [Seguranca] ArquivoCA \"" + *ca +
                                "\" não encontrado";
    }
}

void TApiCliente::DefinirToken(const std::string& pToken)
{
    FToken = pToken;
    OcultarEmErros(pToken);
}

void TApiCliente::OcultarEmErros(const std::string& pSegredo)
{
    if (!pSegredo.empty())
        FSegredos.push_back(pSegredo);
}

std::string TApiCliente::Exibivel(const std::string& pTexto) const
{
    // Masked before the cut: a secret across the cut would show its start.
    return Curto(SemControles(Ocultar(pTexto)));
}

std::string TApiCliente::Ocultar(std::string pTexto) const
{
    for (const auto& segredo : FSegredos) {
        for (size_t p = pTexto.find(segredo); p != std::string::npos; p = pTexto.find(segredo, p + 3))
            pTexto.replace(p, segredo.size(), "***");
    }
    return pTexto;
}

nlohmann::json TApiCliente::Invocar(std::string_view pContrato, std::string_view pOperacao,
                                    const nlohmann::json& pParametros, bool pComToken) const
{
    std::string_view contrato = pContrato;
    if (!contrato.empty() && contrato.front() == 'I')
        contrato.remove_prefix(1);
    const std::string rota = std::string(contrato) + "/" + std::string(pOperacao);
    const std::string prefixo = "[" + rota + "] ";

    if (!FErroConfiguracao.empty())
        throw EApiErro(teaTransporte, prefixo + FErroConfiguracao);

    orvek::platform::HttpPost pedido;
    pedido.url = FUrlBase + "/" + rota;
    pedido.body = pParametros.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    pedido.caFile = FArquivoCA;
    pedido.limits = Limites();
    if (pComToken && !FToken.empty())
        pedido.headers.emplace_back("Authorization", "Bearer " + FToken);

    auto resposta = orvek::platform::httpPost(pedido);
    if (!resposta)
        throw EApiErro(teaTransporte, Ocultar(prefixo + resposta.status().message()));

    const long status = resposta->status;
    const std::string& corpo = resposta->body;
    if (status < 200 || status > 299) {
        std::string mensagem = prefixo + "HTTP " + std::to_string(status) + " de \"" +
                               orvek::platform::redactedUrl(pedido.url) + "\"";
        std::string codigo;
        // The body is shown only through the error object's two members: a
        // login answer may hold a token.
        const auto erro = JsonLimitado(corpo);
        if (erro.is_object() && erro.contains("error") && erro["error"].is_object()) {
            const auto& objeto = erro["error"];
            const auto lidoCodigo = TextoDe(objeto.value("code", nlohmann::json()));
            const auto lidoTexto = TextoDe(objeto.value("message", nlohmann::json()));
            if (!lidoCodigo || !lidoTexto) {
                mensagem += ": objeto de erro inválido";
            } else {
                codigo = Exibivel(*lidoCodigo);
                const std::string texto = Exibivel(*lidoTexto);
                if (!codigo.empty())
                    mensagem += ": " + codigo;
                if (!texto.empty())
                    mensagem += ": " + texto;
            }
        }
        throw EApiErro(teaHttp, Ocultar(mensagem), status, Ocultar(codigo));
    }
    if (status == 204)
        return nullptr;
    if (corpo.find_first_not_of(" \t\r\n") == std::string::npos)
        return nullptr;

    if (!orvek::platform::jsonNestingWithin(corpo))
        throw EApiErro(teaResposta, prefixo + "resposta JSON aninhada além de " +
                                        std::to_string(orvek::platform::kMaxJsonDepth) + " níveis (" +
                                        std::to_string(corpo.size()) + " bytes de \"" +
                                        orvek::platform::redactedUrl(pedido.url) + "\")");
    auto json = nlohmann::json::parse(corpo, nullptr, false);
    if (json.is_discarded())
        throw EApiErro(teaResposta, prefixo + "resposta não é JSON válido (" + std::to_string(corpo.size()) +
                                        " bytes de \"" + orvek::platform::redactedUrl(pedido.url) + "\")");
    if (Embrulhado(json))
        return std::move(json["value"]);
    return json;
}

HttpLimits TApiCliente::Limites()
{
    const std::lock_guard<std::mutex> lock(g_limitesMutex);
    return g_limites;
}

void TApiCliente::DefinirLimites(const HttpLimits& pLimites)
{
    const std::lock_guard<std::mutex> lock(g_limitesMutex);
    g_limites = pLimites;
}
