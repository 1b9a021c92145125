// Member names of the shared enumerations: see enumerado_geral.h.
#include "foundation/enumerado_geral.h"

#include <array>
#include <string_view>

namespace {

// The name of ordinal pValor in the table, or "" when it lies outside it.
template <typename E, std::size_t N>
std::string nomeDe(E pValor, const std::array<std::string_view, N>& pNomes)
{
    // A negative ordinal wraps to a huge size_t here, so the single comparison with N below
    // rejects values under 0 as well as those past the end.
    const auto ordinal = static_cast<std::size_t>(pValor);
    return ordinal < N ? std::string(pNomes[ordinal]) : std::string();
}

// The type E picks the NomeEnumerado overload, so an enumeration without one fails to compile here
// instead of printing a bare number.
template <typename E>
std::ostream& imprimir(std::ostream& pSaida, E pValor)
{
    const std::string nome = NomeEnumerado(pValor);
    // An empty name is the sign of a value outside the enumeration, so no table entry may be
    // empty. The cast to int is needed because an enum class does not convert to a number by
    // itself: TDocFiscal 9 prints "?9".
    if (nome.empty())
        return pSaida << '?' << static_cast<int>(pValor);
    return pSaida << nome;
}

// In this and the following tables the position is the ordinal, so entries must keep the order of
// the enumerators in the header. Too many names for the stated size do not compile, but too few
// leave empty entries at the end, which then read as values outside the enumeration.
constexpr std::array<std::string_view, 2> kTipoLog{"tmNormal", "tmEnvioEmail"};
constexpr std::array<std::string_view, 5> kAppEmUso{"tmVeltra", "tmPDVOrvek", "tmOrvekDLL", "tmOrvekUpdate",
                                                    "tmCheckout"};
constexpr std::array<std::string_view, 5> kDocFiscal{"NFe", "NFCe", "MDFe", "CTe57", "CTe67"};
constexpr std::array<std::string_view, 2> kModoEnvioEmail{"mFila", "mAguardarResposta"};
constexpr std::array<std::string_view, 2> kModeBusca{"tmExato", "tmLike"};
constexpr std::array<std::string_view, 3> kTipoComando{"tcInserir", "tcUpdate", "tcExcluir"};
// The feminine and masculine forms are separate members: "tmAutorizada" is ordinal 0 and
// "tmAutorizado" is 3. Merging them would shift the later ordinals.
constexpr std::array<std::string_view, 7> kNaturezaNota{"tmAutorizada", "tmCancelada", "tmEntrada", "tmAutorizado",
                                                        "tmCancelado",  "tmEncerrado", "tmPrevisualizar"};
constexpr std::array<std::string_view, 7> kTipoMensagem{"MAviso",        "MPergunta",         "MErro",
                                                        "MListaAviso",   "MAvisoConfirmacao", "MAvisoComTempo",
                                                        "MListaConfirmacao"};
constexpr std::array<std::string_view, 4> kOrigemBD{"BD_CTe", "BD_Veltra", "BD_Checkout", "BD_OrvekDLL"};
// The spelling repeats the enumerators letter for letter, since callers are promised the declared
// name.
constexpr std::array<std::string_view, 2> kModoEnvioFiscal{"mAssicrono", "mSicrono"};

} // namespace

// Each overload ties one type to its table. nomeDe accepts any pairing, so the compiler does not
// notice a table that belongs to another enumeration.
std::string NomeEnumerado(TTipoLog pValor) { return nomeDe(pValor, kTipoLog); }
std::string NomeEnumerado(TAppEmUso pValor) { return nomeDe(pValor, kAppEmUso); }
std::string NomeEnumerado(TDocFiscal pValor) { return nomeDe(pValor, kDocFiscal); }
std::string NomeEnumerado(TModoEnvioEmail pValor) { return nomeDe(pValor, kModoEnvioEmail); }
std::string NomeEnumerado(TModeBusca pValor) { return nomeDe(pValor, kModeBusca); }
std::string NomeEnumerado(TTipoComando pValor) { return nomeDe(pValor, kTipoComando); }
std::string NomeEnumerado(TNaturezaNota pValor) { return nomeDe(pValor, kNaturezaNota); }
std::string NomeEnumerado(TTipoMensagem pValor) { return nomeDe(pValor, kTipoMensagem); }
std::string NomeEnumerado(TOrigemBD pValor) { return nomeDe(pValor, kOrigemBD); }
std::string NomeEnumerado(TModoEnvioFiscal pValor) { return nomeDe(pValor, kModoEnvioFiscal); }

std::ostream& operator<<(std::ostream& pSaida, TTipoLog pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TAppEmUso pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TDocFiscal pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TModoEnvioEmail pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TModeBusca pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TTipoComando pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TNaturezaNota pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TTipoMensagem pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TOrigemBD pValor) { return imprimir(pSaida, pValor); }
std::ostream& operator<<(std::ostream& pSaida, TModoEnvioFiscal pValor) { return imprimir(pSaida, pValor); }
