// TOrvekUtil date routines: see orvek_util_calendario.h.
#include "foundation/orvek_util_calendario.h"

#include <array>
#include <optional>
#include <string_view>

#include "foundation/erro_conversao.h"
#include "platform/text_codec.h"

namespace TOrvekUtil {

namespace {

using orvek::platform::DateParts;
using orvek::platform::DateTime;

// Optional sign, then one or more decimal digits and nothing else.
std::optional<int> decimal(std::u16string_view pTexto)
{
    std::size_t i = 0;
    bool negativo = false;
    if (i < pTexto.size() && (pTexto[i] == u'+' || pTexto[i] == u'-'))
        negativo = pTexto[i++] == u'-';
    // Reached with empty text or a lone sign, neither of which is a number.
    if (i == pTexto.size())
        return std::nullopt;
    long valor = 0;
    for (; i < pTexto.size(); ++i) {
        if (pTexto[i] < u'0' || pTexto[i] > u'9')
            return std::nullopt;
        valor = valor * 10 + (pTexto[i] - u'0');
    }
    return static_cast<int>(negativo ? -valor : valor);
}

// The guard is needed because substr raises when the start lies past the end. For "1503" the year
// would start at 4, so the result is empty and decimal refuses it.
std::u16string_view parte(std::u16string_view pTexto, std::size_t pInicio, std::size_t pTamanho)
{
    return pInicio < pTexto.size() ? pTexto.substr(pInicio, pTamanho) : std::u16string_view();
}

} // namespace

int32_t QualAnoData(DateTime aData) { return orvek::platform::decodeDateTime(aData).year; }

DateTime AnsiDateStrToDate(const std::string& AnsiDate)
{
    const std::u16string texto = orvek::platform::utf8ToUtf16(AnsiDate);
    std::u16string_view resto(texto);
    while (!resto.empty() && resto.front() <= u' ')
        resto.remove_prefix(1);
    while (!resto.empty() && resto.back() <= u' ')
        resto.remove_suffix(1);

    // A part stays empty when its dash is missing or its text is no number, and one empty part is
    // enough to raise below.
    std::array<std::optional<int>, 3> partes;
    for (std::size_t k = 0; k < partes.size(); ++k) {
        // The first two parts end at a dash; the last takes all that remains, so "2024-03-15-1"
        // leaves "15-1", which decimal refuses.
        const std::size_t traco = k + 1 < partes.size() ? resto.find(u'-') : resto.size();
        if (traco == std::u16string_view::npos)
            break;
        const std::u16string_view campo = resto.substr(0, traco);
        // decimal would accept a sign, so signed parts are turned away here.
        if (!campo.empty() && campo.front() != u'+' && campo.front() != u'-')
            partes[k] = decimal(campo);
        // Skips the dash as well, except after the last part, where there is none to skip.
        resto.remove_prefix(traco == resto.size() ? traco : traco + 1);
    }
    if (partes[0] && partes[1] && partes[2]) {
        DateParts data;
        data.year = *partes[0];
        data.month = *partes[1];
        data.day = *partes[2];
        // Numbers alone are not enough: 2024-02-30 passes decimal and is refused here.
        if (const auto valor = orvek::platform::encodeDateTime(data))
            return *valor;
    }
    throw EConvertError("'" + AnsiDate + "' não é uma data válida");
}

DateTime StrToDateFormat(const std::string& pStr, DateTime pDefault)
{
    // Positions count UTF-16 units, not UTF-8 bytes, so an accented letter takes one place.
    const std::u16string texto = orvek::platform::utf8ToUtf16(pStr);
    const auto dia = decimal(parte(texto, 0, 2));
    const auto mes = decimal(parte(texto, 2, 2));
    const auto ano = decimal(parte(texto, 4, 4));
    if (!dia || !mes || !ano)
        return pDefault;
    DateParts data;
    data.year = *ano;
    data.month = *mes;
    data.day = *dia;
    // "31022024" has three good numbers but no such day, so it ends in pDefault too. Characters
    // after the eighth are never looked at.
    return orvek::platform::encodeDateTime(data).value_or(pDefault);
}

std::string GetFuso(const std::string& aUF)
{
    // The size must match the list: spare entries would be empty views, and an empty aUF would
    // then match one and get "-03:00".
    static constexpr std::array<std::string_view, 21> kMenosTres{"AL", "AP", "BA", "CE", "DF", "ES", "GO",
                                                                 "MA", "MG", "PA", "PB", "PE", "PI", "PR",
                                                                 "RJ", "RN", "RS", "SC", "SE", "SP", "TO"};
    if (aUF == "AC")
        return "-05:00";
    for (std::string_view uf : kMenosTres)
        if (aUF == uf)
            return "-03:00";
    return "-04:00";
}

} // namespace TOrvekUtil
