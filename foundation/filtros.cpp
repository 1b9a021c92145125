// Operator texts and bound values of the filters: see filtros.h.
#include "foundation/filtros.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/connection_params.h"
#include "platform/number_text.h"

namespace TRetornoOperadorFiltro {
namespace {

// Never returns, and FlagOperadorLike relies on it: its cases end in this call with no break, and
// would otherwise run on into the next kind.
[[noreturn]] void naoConverte(const std::string& pValor, const char* pTipo)
{
    throw std::runtime_error("'" + pValor + "' não é um valor " + pTipo + " válido");
}

// Turns every comma into a point before converting, so "12,5" is read as "12.5". Grouping is not
// removed: "1.234,5" is passed on as "1.234.5".
double paraFloat(const std::string& pValor)
{
    // Works on a copy, so that the error message quotes the text as it was given.
    std::string s = pValor;
    for (char& c : s)
        if (c == ',')
            c = '.';
    const auto v = orvek::platform::tryStrToFloat(s);
    if (!v)
        naoConverte(pValor, "de ponto flutuante");
    return *v;
}

} // namespace

std::string OperadorToString(TFlagFiltro pFlag)
{
    switch (pFlag) {
    case TFlagFiltro::mExato:
        return " = ";
    // The three flags share one operator; they differ in where FlagOperadorLike puts the "%" in
    // the bound value.
    case TFlagFiltro::mLikeInicio:
    case TFlagFiltro::mLikeFim:
    case TFlagFiltro::mLikeAmbos:
        return " like ";
    case TFlagFiltro::mMenorQue:
        return " < ";
    case TFlagFiltro::mMenorIguaQue:
        return " <= ";
    case TFlagFiltro::mMaiorQue:
        return " > ";
    case TFlagFiltro::mMaiorIgualQue:
        return " >= ";
    case TFlagFiltro::mContem:
        return " in ";
    case TFlagFiltro::mNaoContem:
        return " not in ";
    case TFlagFiltro::mISNull:
        return " IS NULL ";
    case TFlagFiltro::mISNotNull:
        return " IS NOT NULL ";
    }
    // Reached just by a value outside the enumeration, which is then treated as equality.
    return " = ";
}

// Chooses by kind first; the flag matters for text alone. The integer kinds and Boolean all come
// back as int64_t.
orvek::platform::DbValue FlagOperadorLike(TFlagFiltro pFlag, const std::string& pValor, TTipoValorCampo pTipo)
{
    using orvek::platform::tryStrToInt;
    using orvek::platform::tryStrToInt64;
    switch (pTipo) {
    case TTipoValorCampo::mString:
        switch (pFlag) {
        case TFlagFiltro::mLikeInicio:
            return pValor + "%";
        case TFlagFiltro::mLikeFim:
            return "%" + pValor;
        case TFlagFiltro::mLikeAmbos:
            return "%" + pValor + "%";
        default:
            return pValor;
        }
    case TTipoValorCampo::mInteiro:
        if (auto v = tryStrToInt(pValor))
            return int64_t{*v};
        naoConverte(pValor, "inteiro");
    case TTipoValorCampo::mSmallInt:
        // The text is read as a wider integer and then held to 16 bits: "32768" converts but is
        // refused here.
        if (auto v = tryStrToInt(pValor); v && *v >= -32768 && *v <= 32767)
            return int64_t{*v};
        naoConverte(pValor, "inteiro curto");
    case TTipoValorCampo::mInt64:
        if (auto v = tryStrToInt64(pValor))
            return *v;
        naoConverte(pValor, "inteiro de 64 bits");
    case TTipoValorCampo::mFloat:
        return paraFloat(pValor);
    case TTipoValorCampo::mBoolean:
        if (orvek::platform::equalsIgnoringCase(pValor, "true"))
            return int64_t{1};
        if (orvek::platform::equalsIgnoringCase(pValor, "false"))
            return int64_t{0};
        // Tried after the two words: "0" gives 0, any other integer such as "2" gives 1, and the
        // rest throws.
        if (auto v = tryStrToInt(pValor))
            return int64_t{*v != 0 ? 1 : 0};
        naoConverte(pValor, "booleano");
    }
    // Reached just by a kind outside the enumeration; the text is bound unchanged.
    return pValor;
}

} // namespace TRetornoOperadorFiltro
