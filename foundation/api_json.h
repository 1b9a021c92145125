// TApiJson: the JSON form of the values and entities that cross the maker's
// API: date-times, entity members by property name, results of operations.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/api_erro.h"
#include "foundation/api_referencia.h"
#include "platform/date_time.h"

namespace TApiJson {

using TJson = nlohmann::json;
using orvek::platform::DateTime;

// "YYYY-MM-DDTHH:MM:SS", local time, no zone and no fraction. Does no IO.
std::string FormatarDataHora(DateTime pValor);

// Reads "YYYY-MM-DDTHH:MM:SS" with an optional fraction of any length after a
// "." (milliseconds kept, the rest dropped). nullopt for anything else (a zone
// included). Does no IO.
std::optional<DateTime> LerDataHora(std::string_view pTexto);

// True for a member the client never reads: names starting with "$" or "@"
// (annotations and references of the server's JSON form).
bool MembroIgnorado(std::string_view pNome);

// The JSON of one member value. Nullable members without a value are null.
TJson ValorParaJson(const std::string& pValor);
TJson ValorParaJson(std::int32_t pValor);
TJson ValorParaJson(bool pValor);
TJson ValorParaJson(DateTime pValor);
template <class T>
TJson ValorParaJson(const std::optional<T>& pValor)
{
    return pValor ? ValorParaJson(*pValor) : TJson(nullptr);
}

// Reads one member value. A missing member or null leaves the default (no
// value for a nullable member); a value of another type raises EApiErro
// (teaResposta) naming pContexto ("TVersao_Pacote.versao").
void ValorDeJson(const TJson& pJson, std::string& pDestino, const std::string& pContexto);
void ValorDeJson(const TJson& pJson, std::int32_t& pDestino, const std::string& pContexto);
void ValorDeJson(const TJson& pJson, bool& pDestino, const std::string& pContexto);
void ValorDeJson(const TJson& pJson, DateTime& pDestino, const std::string& pContexto);
template <class T>
void ValorDeJson(const TJson& pJson, std::optional<T>& pDestino, const std::string& pContexto)
{
    pDestino.reset();
    if (pJson.is_null())
        return;
    T valor{};
    ValorDeJson(pJson, valor, pContexto);
    pDestino = std::move(valor);
}

[[noreturn]] void FormaInvalida(const std::string& pContexto, const std::string& pEsperado);

// An entity E declares its members once, in declaration order:
//   template <class Self, class V> static void Membros(Self& e, V&& v)
//   { v("Id", "ID", 0, e.Id); ... }   // property, column, length (0: none)
// and `static constexpr const char* kNome`. JSON members carry the property names.
template <class E>
TJson EntidadeParaJson(const E& pEntidade);
template <class E>
E EntidadeDeJson(const TJson& pJson);

// An entity that declares `TJson Dados` keeps there the members the server
// sent that it does not declare (TEmpresas), and sends them back.
template <class E>
concept EntidadeComDados = requires(E e) {
    { e.Dados } -> std::same_as<TJson&>;
};

// A reference is the referred entity's object, or null when it holds none
// (writing never loads it).
template <class T>
TJson ValorParaJson(const TReferencia<T>& pValor)
{
    const T* valor = pValor.ValorCarregado();
    return valor ? EntidadeParaJson(*valor) : TJson(nullptr);
}

// An object sets the reference to that entity; null leaves it empty; any
// other value raises EApiErro naming pContexto.
template <class T>
void ValorDeJson(const TJson& pJson, TReferencia<T>& pDestino, const std::string& pContexto)
{
    if (pJson.is_null()) {
        pDestino.Definir(std::nullopt);
        return;
    }
    if (!pJson.is_object())
        FormaInvalida(pContexto, "um objeto " + std::string(T::kNome));
    pDestino.Definir(EntidadeDeJson<T>(pJson));
}

template <class E>
TJson EntidadeParaJson(const E& pEntidade)
{
    TJson objeto = TJson::object();
    E::Membros(pEntidade, [&objeto](const char* membro, const char*, int, const auto& campo) {
        objeto[membro] = ValorParaJson(campo);
    });
    if constexpr (EntidadeComDados<E>) {
        if (pEntidade.Dados.is_object())
            for (const auto& [nome, valor] : pEntidade.Dados.items())
                if (!objeto.contains(nome))   // a declared member wins
                    objeto[nome] = valor;
    }
    return objeto;
}

// Members not declared by E (and "$"/"@" members) are ignored, or kept in
// E::Dados where E declares it.
template <class E>
E EntidadeDeJson(const TJson& pJson)
{
    if (!pJson.is_object())
        FormaInvalida(E::kNome, "um objeto");
    E entidade;
    std::set<std::string, std::less<>> declarados;
    E::Membros(entidade, [&](const char* membro, const char*, int, auto& campo) {
        if constexpr (EntidadeComDados<E>)
            declarados.insert(membro);
        const auto it = pJson.find(membro);
        if (it != pJson.end())
            ValorDeJson(*it, campo, std::string(E::kNome) + "." + membro);
    });
    if constexpr (EntidadeComDados<E>) {
        for (const auto& [nome, valor] : pJson.items())
            if (!MembroIgnorado(nome) && !declarados.contains(nome))
                entidade.Dados[nome] = valor;
    }
    return entidade;
}

// Results of operations, already unwrapped by the client (null for no object).
std::string ResultadoTexto(const TJson& pResultado, const std::string& pOperacao);   // null gives ""
bool ResultadoBooleano(const TJson& pResultado, const std::string& pOperacao);       // null gives false

template <class E>
std::optional<E> ResultadoObjeto(const TJson& pResultado)
{
    if (pResultado.is_null())
        return std::nullopt;
    return EntidadeDeJson<E>(pResultado);
}

// null gives an empty list; every element must be an object of E.
template <class E>
std::vector<E> ResultadoLista(const TJson& pResultado)
{
    std::vector<E> lista;
    if (pResultado.is_null())
        return lista;
    if (!pResultado.is_array())
        FormaInvalida(std::string("lista de ") + E::kNome, "uma lista");
    lista.reserve(pResultado.size());
    for (const auto& elemento : pResultado)
        lista.push_back(EntidadeDeJson<E>(elemento));
    return lista;
}

// Runs pConverter; a shape error it raises gets "[<pRota>] " in front, like
// the client's own errors.
template <class F>
auto NaRota(const char* pRota, F&& pConverter)
{
    try {
        return pConverter();
    } catch (const EApiErro& e) {
        throw EApiErro(e.Tipo, std::string("[") + pRota + "] " + e.what(), e.StatusHttp, e.Codigo);
    }
}

} // namespace TApiJson
