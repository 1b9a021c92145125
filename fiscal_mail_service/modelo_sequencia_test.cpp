// Tests of TModeloSequencia.
#include "fiscal_mail_service/modelo_sequencia.h"

#include <gtest/gtest.h>

// Gives each field a non-default value first, so that one Limpar skipped would show; the 7 in
// codigofilial must come through unchanged.
TEST(ModeloSequenciaTest, LimparZeroesTheSeriesButKeepsTheBranch)
{
    TModeloSequencia s;
    s.id = 9;
    s.modelo = 65;
    s.id_emitente = 3;
    s.serie = 2;
    s.sequencia = 1200;
    s.codigofilial = 7;
    s.Erros = {"x"};
    s.Limpar();
    EXPECT_EQ(s.id, 0);
    EXPECT_EQ(s.modelo, 0);
    EXPECT_EQ(s.id_emitente, 0);
    EXPECT_EQ(s.serie, 0);
    EXPECT_EQ(s.sequencia, 0);
    EXPECT_TRUE(s.Erros.empty());
    EXPECT_EQ(s.codigofilial, 7);
}
