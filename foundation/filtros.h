// TFiltros: one condition that TOrvekDataSet::GerarFiltros appends to a query,
// its value kinds and comparison flags, and the operator texts of each flag.
#pragma once

#include <cstdint>
#include <string>

#include "platform/database_value.h"

enum class TTipoValorCampo : uint8_t { mString, mInteiro, mFloat, mBoolean, mSmallInt, mInt64 };

enum class TFlagFiltro : uint8_t {
    mExato,
    mLikeInicio,
    mLikeFim,
    mLikeAmbos,
    mMenorQue,
    mMenorIguaQue,
    mMaiorQue,
    mMaiorIgualQue,
    mContem,
    mNaoContem,
    mISNull,
    mISNotNull,
};

// A plain value: the column the condition is on, the value as text, its kind
// and the comparison. The caller owns the list it travels in.
class TFiltros {
public:
    const std::string& campo() const { return Fcampo; }
    void Setcampo(const std::string& v) { Fcampo = v; }
    const std::string& Valor() const { return FValor; }
    void SetValor(const std::string& v) { FValor = v; }
    TTipoValorCampo TipoValor() const { return FTipoValor; }
    void SetTipoValor(TTipoValorCampo v) { FTipoValor = v; }
    TFlagFiltro FlagFiltro() const { return FFlagFiltro; }
    void SetFlagFiltro(TFlagFiltro v) { FFlagFiltro = v; }

private:
    TTipoValorCampo FTipoValor = TTipoValorCampo::mString;
    std::string FValor;
    std::string Fcampo;
    TFlagFiltro FFlagFiltro = TFlagFiltro::mExato;
};

namespace TRetornoOperadorFiltro {

// " = ", " like ", " < ", " <= ", " > ", " >= ", " in ", " not in ",
// " IS NULL ", " IS NOT NULL ". Does no IO.
std::string OperadorToString(TFlagFiltro pFlag);

// The value a filter binds. Text: "%" placed by the like flags, the text itself
// under every other flag. Other kinds convert the text whatever the flag:
// 32-bit integer, double ("," or "." as decimal separator), Boolean ("True",
// "False" or an integer), 16-bit and 64-bit integer. Throws std::runtime_error
// naming the text when it does not convert.
orvek::platform::DbValue FlagOperadorLike(TFlagFiltro pFlag, const std::string& pValor, TTipoValorCampo pTipo);

} // namespace TRetornoOperadorFiltro
