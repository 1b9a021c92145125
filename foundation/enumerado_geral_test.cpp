// Tests of the shared enumerations' ordinals and names.
#include "foundation/enumerado_geral.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Goes through operator<<, so it also covers the "?" form that NomeEnumerado does not give.
template <typename E>
std::string impresso(E valor)
{
    std::ostringstream saida;
    saida << valor;
    return saida.str();
}

TEST(EnumeradoGeralTest, OrdinalsAndNamesThatLeaveTheProcess)
{
    // Stored or written as numbers or names by the maker's programs.
    EXPECT_EQ(static_cast<int>(TModoEnvioFiscal::mSicrono), 1);
    // Checking the last member catches an insertion or removal anywhere before it, though not two
    // earlier members that changed places.
    EXPECT_EQ(static_cast<int>(TOrigemBD::BD_OrvekDLL), 3);
    EXPECT_EQ(static_cast<int>(TTipoMensagem::MListaConfirmacao), 6);
    EXPECT_EQ(static_cast<int>(TNaturezaNota::tmPrevisualizar), 6);
    EXPECT_EQ(static_cast<int>(TDocFiscal::CTe67), 4);
    EXPECT_EQ(static_cast<int>(TAppEmUso::tmCheckout), 4);
    EXPECT_EQ(static_cast<int>(TModoEnvioEmail::mAguardarResposta), 1);

    EXPECT_EQ(NomeEnumerado(TDocFiscal::CTe57), "CTe57");
    EXPECT_EQ(NomeEnumerado(TNaturezaNota::tmEncerrado), "tmEncerrado");
    EXPECT_EQ(NomeEnumerado(TNaturezaNota::tmAutorizada), "tmAutorizada");
    EXPECT_EQ(impresso(TTipoLog::tmEnvioEmail), "tmEnvioEmail");
    EXPECT_EQ(impresso(TTipoComando::tcExcluir), "tcExcluir");
    EXPECT_EQ(impresso(TModeBusca::tmLike), "tmLike");
    EXPECT_EQ(impresso(TOrigemBD::BD_Checkout), "BD_Checkout");
    EXPECT_EQ(impresso(TModoEnvioFiscal::mAssicrono), "mAssicrono");
    EXPECT_EQ(impresso(TTipoMensagem::MAvisoComTempo), "MAvisoComTempo");
    // The enumerations have int as their fixed underlying type, so casting 9 to one is well
    // defined even though no member has that value.
    EXPECT_EQ(impresso(static_cast<TDocFiscal>(9)), "?9");
    // 5 is the first ordinal past tmCheckout (4), so this tests the exact edge of the table.
    EXPECT_EQ(NomeEnumerado(static_cast<TAppEmUso>(5)), "");
}

} // namespace
