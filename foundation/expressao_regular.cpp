// The named validation patterns: see expressao_regular.h.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "foundation/expressao_regular.h"

#include <pcre2.h>

#include <array>
#include <map>
#include <memory>
#include <string_view>

namespace {

struct TRegra {
    int linha;
    std::string_view nome;
    std::string_view padrao;
};

// The filled rows of the 81-row table (0 to 80); every other row is empty. The
// patterns stand exactly as stored, unanchored ones included: callers that need
// a whole-field match use ConfereInteiro. "ÿ" in ER36 is U+00FF (UTF-8 here).
constexpr std::array<TRegra, 32> kRegras{{
    {0, "CNPJCPF",
     R"((^(\d{2}.\d{3}.\d{3}/\d{4}-\d{2})|(\d{14})$)|(^(\d{3}.\d{3}.\d{3}-\d{2})|(\d{11})$))"},
    {1, "ER1",
     R"((((20(([02468][048])|([13579][26]))-02-29))|(20[0-9][0-9])-((((0[1-9])|(1[0-2]))-((0[1-9])|(1\d)|(2[0-8])))|((((0[13578])|(1[02]))-31)|(((0[1,3-9])|(1[0-2]))-(29|30)))))T(20|21|22|23|[0-1]\d):[0-5]\d:[0-5]\d([\-,\+](0[0-9]|10|11):00|([\+](12):00)))"},
    {2, "ER2", R"([0-9]{2})"},
    {3, "ER3", R"([0-9]{7})"},
    {4, "ER4", R"([0-9]{44})"},
    {5, "ER5", R"([0-9]{14})"},
    {6, "ER6", R"([0-9]{6,14})"},
    {7, "ER7", R"([0-9]{3,14})"},
    {8, "ER8", R"([0-9]{0}|[0-9]{14})"},
    {9, "ER9", R"([0-9]{0}|[0-9]{11})"},
    {10, "ER10", R"([0-9]{3,11})"},
    {11, "ER11",
     R"((((20(([02468][048])|([13579][26]))-02-29))|(20[0-9][0-9])-((((0[1-9])|(1[0-2]))-((0[1-9])|(1\d)|(2[0-8])))|((((0[13578])|(1[02]))-31)|(((0[1,3-9])|(1[0-2]))-(29|30))))))"},
    {12, "ER12", R"(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,2}(\.[0-9]{2})?)"},
    {13, "ER13", R"(0|0\.[0-9]{3}|[1-9]{1}[0-9]{0,2}(\.[0-9]{3})?)"},
    {21, "ER21", R"(0|0\.[0-9]{4}|[1-9]{1}[0-9]{0,10}(\.[0-9]{4})?)"},
    {27, "ER27", R"(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?)"},
    {30, "ER30", R"([0-9]{0,14}|ISENTO)"},
    {34, "ER34", R"(0|[1-9]{1}[0-9]{0,2})"},
    {36, "ER36", "[!-\u00FF]{1}[ -\u00FF]{0,}[!-\u00FF]{1}|[!-\u00FF]{1}"},
    {40, "ER40", R"([0-9]{8})"},
    {45, "ER45", R"([A-Z0-9]+)"},
    {47, "ER47", R"(CTe[0-9]{44})"},
    {48, "ER48", R"([123567][0-9]([0-9][1-9]|[1-9][0-9]))"},
    {53, "ER53", R"([0-9]{12})"},
    {54, "ER54", R"((([0-1][0-9])|([2][0-3])):([0-5][0-9]):([0-5][0-9]))"},
    {55, "ER55", R"(3\.0)"},
    {56, "ER56", R"([1-9]{1}[0-9]{0,5})"},
    {57, "ER57", R"([1-9]{1}[0-9]{0,9})"},
    {58, "ER58", R"([0-9]{9})"},
    {59, "ER59", R"(M)"},
    {60, "ER60", R"([0-9]{4}|ND)"},
    {80, "VEMAIL", R"((^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]+$))"},
}};

struct LiberarCodigo {
    void operator()(pcre2_code* pCodigo) const { pcre2_code_free(pCodigo); }
};
struct LiberarDados {
    void operator()(pcre2_match_data* pDados) const { pcre2_match_data_free(pDados); }
};
using CodigoPtr = std::unique_ptr<pcre2_code, LiberarCodigo>;

// Every pattern, compiled once (C++ guarantees the one initialisation of a
// function-local static even with several threads). A compiled pattern is only
// read afterwards, which PCRE2 allows from any thread.
const std::map<std::string_view, CodigoPtr>& compilados()
{
    static const std::map<std::string_view, CodigoPtr> tabela = [] {
        std::map<std::string_view, CodigoPtr> mapa;
        for (const TRegra& regra : kRegras) {
            int erro = 0;
            PCRE2_SIZE posicao = 0;
            pcre2_code* codigo = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regra.padrao.data()), regra.padrao.size(),
                                               PCRE2_UTF, &erro, &posicao, nullptr);
            mapa.emplace(regra.nome, CodigoPtr(codigo)); // a pattern that fails to compile matches nothing
        }
        return mapa;
    }();
    return tabela;
}

// Whether the pattern of pRegra matches pTexto under the PCRE2 match options.
bool casar(const std::string& pRegra, const std::string& pTexto, uint32_t pOpcoes)
{
    const auto& tabela = compilados();
    const auto achado = tabela.find(pRegra);
    if (achado == tabela.end() || !achado->second)
        return false;
    std::unique_ptr<pcre2_match_data, LiberarDados> dados(
        pcre2_match_data_create_from_pattern(achado->second.get(), nullptr));
    if (!dados)
        return false;
    // Without PCRE2_NO_UTF_CHECK, invalid UTF-8 gives an error code (< 0), never a crash.
    return pcre2_match(achado->second.get(), reinterpret_cast<PCRE2_SPTR>(pTexto.data()), pTexto.size(), 0, pOpcoes,
                       dados.get(), nullptr) >= 0;
}

} // namespace

std::string TExpressaoRegular::Validar(const std::string& pRegra)
{
    for (const TRegra& regra : kRegras)
        if (regra.nome == pRegra)
            return std::string(regra.padrao);
    return {};
}

bool TExpressaoRegular::Encontra(const std::string& pRegra, const std::string& pTexto)
{
    return casar(pRegra, pTexto, 0);
}

bool TExpressaoRegular::EncontraNaoVazio(const std::string& pRegra, const std::string& pTexto)
{
    return casar(pRegra, pTexto, PCRE2_NOTEMPTY);
}

bool TExpressaoRegular::ConfereInteiro(const std::string& pRegra, const std::string& pTexto)
{
    return casar(pRegra, pTexto, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}
