// TApiJson: see api_json.h.
#include "foundation/api_json.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace TApiJson {
namespace {

// Converts date-times and single values to and from their JSON form and turns a value of the wrong
// shape into EApiErro. Writing goes through the ValorParaJson overloads, with FormatarDataHora
// supplying the text of a date-time. Reading goes through the ValorDeJson overloads, which leave
// the target untouched on null, assign it only after the type check, and end in FormaInvalida
// otherwise. LerDataHora reads fixed positions with LerDigitos, which takes plain digits only, so
// a sign or blank fails. No state is kept between calls.
bool LerDigitos(std::string_view pTexto, size_t pInicio, size_t pQuantos, int& pValor)
{
    if (pInicio + pQuantos > pTexto.size())
        return false;
    pValor = 0;
    for (size_t i = pInicio; i < pInicio + pQuantos; ++i) {
        const char c = pTexto[i];
        if (c < '0' || c > '9')
            return false;
        pValor = pValor * 10 + (c - '0');
    }
    return true;
}

} // namespace

std::string FormatarDataHora(DateTime pValor)
{
    const auto p = orvek::platform::decodeDateTime(pValor);
    char texto[32];
    // The text takes 19 characters plus the terminator for a four-digit year. Milliseconds are not
    // printed, so 08:05:09.750 becomes 08:05:09 and a value with a fraction does not survive a
    // round trip.
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return texto;
}

// The length test comes first because the separators are then read by fixed index. Only the form
// is checked here; a day that does not exist, such as 2023-02-29, passes the digit checks and gets
// its nullopt from encodeDateTime.
std::optional<DateTime> LerDataHora(std::string_view pTexto)
{
    // 0123456789012345678
    // YYYY-MM-DDTHH:MM:SS
    if (pTexto.size() < 19 || pTexto[4] != '-' || pTexto[7] != '-' || pTexto[10] != 'T' || pTexto[13] != ':' ||
        pTexto[16] != ':')
        return std::nullopt;
    orvek::platform::DateParts p;
    if (!LerDigitos(pTexto, 0, 4, p.year) || !LerDigitos(pTexto, 5, 2, p.month) || !LerDigitos(pTexto, 8, 2, p.day) ||
        !LerDigitos(pTexto, 11, 2, p.hour) || !LerDigitos(pTexto, 14, 2, p.minute) ||
        !LerDigitos(pTexto, 17, 2, p.second))
        return std::nullopt;
    if (pTexto.size() > 19) {
        // Position 19 may hold only a dot, which is what turns away "Z" and "-03:00"; a length of
        // 20 is a dot with no digit after it.
        if (pTexto[19] != '.' || pTexto.size() == 20)
            return std::nullopt;
        int milis = 0;
        // Every fraction digit is checked, but only positions 20 to 22 count, so ".123987" gives
        // 123 and a long fraction cannot overflow milis.
        for (size_t i = 20; i < pTexto.size(); ++i) {
            const char c = pTexto[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            if (i < 23)
                milis = milis * 10 + (c - '0');
        }
        // Scales a short fraction up to three digits: ".25" ends at size 22, so one pass turns 25
        // into 250.
        for (size_t i = pTexto.size(); i < 23; ++i)
            milis *= 10;   // ".5" is 500 ms
        p.millisecond = milis;
    }
    return orvek::platform::encodeDateTime(p);
}

bool MembroIgnorado(std::string_view pNome)
{
    // The empty test must stay first, since front() on an empty view is undefined.
    return !pNome.empty() && (pNome.front() == '$' || pNome.front() == '@');
}

TJson ValorParaJson(const std::string& pValor) { return TJson(pValor); }
TJson ValorParaJson(std::int32_t pValor) { return TJson(pValor); }
TJson ValorParaJson(bool pValor) { return TJson(pValor); }
TJson ValorParaJson(DateTime pValor) { return TJson(FormatarDataHora(pValor)); }

void FormaInvalida(const std::string& pContexto, const std::string& pEsperado)
{
    // Leaves StatusHttp at 0 and Codigo empty. The header declares this function noreturn, and the
    // readers below rely on that: they call it without a return after it.
    throw EApiErro(teaResposta, "resposta inválida da API: " + pContexto + " deveria ser " + pEsperado);
}

void ValorDeJson(const TJson& pJson, std::string& pDestino, const std::string& pContexto)
{
    if (pJson.is_null())
        return;
    if (!pJson.is_string())
        FormaInvalida(pContexto, "um texto");
    pDestino = pJson.get<std::string>();
}

// Accepts a whole number in any of the three forms the JSON library stores, as long as it fits 32
// bits; 3.0 is taken, while 3.5 and the text "3" are refused.
void ValorDeJson(const TJson& pJson, std::int32_t& pDestino, const std::string& pContexto)
{
    if (pJson.is_null())
        return;
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Must be tested before is_number_integer, which is also true for unsigned values: read as
    // int64, 18446744073709551615 would turn into -1 and pass the range check.
    if (pJson.is_number_unsigned()) {
        const auto v = pJson.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(kMax)) {
            pDestino = static_cast<std::int32_t>(v);
            return;
        }
    } else if (pJson.is_number_integer()) {
        const auto v = pJson.get<std::int64_t>();
        if (v >= kMin && v <= kMax) {
            pDestino = static_cast<std::int32_t>(v);
            return;
        }
    } else if (pJson.is_number_float()) {
        const double v = pJson.get<double>();
        // The range is checked before the cast because converting a double outside the int32 range
        // is undefined.
        if (std::isfinite(v) && std::floor(v) == v && v >= kMin && v <= kMax) {
            pDestino = static_cast<std::int32_t>(v);
            return;
        }
    }
    // Reached by every value not accepted above, including numbers of the right kind but out of
    // range, such as 4294967296.
    FormaInvalida(pContexto, "um número inteiro de 32 bits");
}

void ValorDeJson(const TJson& pJson, bool& pDestino, const std::string& pContexto)
{
    if (pJson.is_null())
        return;
    if (!pJson.is_boolean())
        FormaInvalida(pContexto, "um valor lógico");
    pDestino = pJson.get<bool>();
}

void ValorDeJson(const TJson& pJson, DateTime& pDestino, const std::string& pContexto)
{
    if (pJson.is_null())
        return;
    // Stays empty both for a value that is not text and for text LerDataHora refuses, so the two
    // cases share one error.
    std::optional<DateTime> valor;
    if (pJson.is_string())
        valor = LerDataHora(pJson.get_ref<const std::string&>());
    if (!valor)
        FormaInvalida(pContexto, "uma data-hora AAAA-MM-DDTHH:MM:SS");
    pDestino = *valor;
}

// pOperacao serves only the error text: for Login a number gives "o resultado de Login deveria ser
// um texto".
std::string ResultadoTexto(const TJson& pResultado, const std::string& pOperacao)
{
    std::string texto;
    ValorDeJson(pResultado, texto, "o resultado de " + pOperacao);
    return texto;
}

bool ResultadoBooleano(const TJson& pResultado, const std::string& pOperacao)
{
    bool valor = false;
    ValorDeJson(pResultado, valor, "o resultado de " + pOperacao);
    return valor;
}

} // namespace TApiJson
