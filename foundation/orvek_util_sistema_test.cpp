// Tests of the TOrvekUtil printer search and event-log routine.
#include "foundation/orvek_util_sistema.h"

#include <gtest/gtest.h>

namespace {

TEST(OrvekUtilSistemaTest, IndiceImpressoraFindsTheFirstNameHoldingTheText)
{
    // "laser" occurs in items 0 and 1, so the first row also checks that the search stops at the
    // lowest index.
    const std::vector<std::string> duas = {"HP LaserJet 1020", "Laser Brother", "Epson TM-T20 Balcão"};
    struct Row {
        const char* name;
        std::string procurado;
        std::vector<std::string> lista;
        int32_t indice;
    } rows[] = {
        {"lower-case word in two names gives the first", "laser", duas, 0},
        {"middle of a name", "BROTHER", duas, 1},
        {"accented letters upper-cased too", "BALCÃO", duas, 2},
        {"accented, lower case", "balcão", duas, 2},
        {"nothing matches", "Zebra", duas, -1},
        {"no printer installed", "Laser", {}, -1},
    };
    // EXPECT_EQ does not stop the test, so one failing row leaves the later rows running, and
    // SCOPED_TRACE puts the row's name in its failure message.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TOrvekUtil::IndiceImpressora(row.procurado, row.lista), row.indice);
    }
}

// No result is compared: the test passes when the calls return without throwing or crashing.
TEST(OrvekUtilSistemaTest, GravaRegistroEWTakesAnyTextAsPlainText)
{
    // Format directives in the message must reach syslog as text, not as a format.
    for (auto tipo : {TOrvekUtil::TTipoRegistro::trInformation, TOrvekUtil::TTipoRegistro::trWorning,
                      TOrvekUtil::TTipoRegistro::trError})
        TOrvekUtil::GravaRegistroEW("OrvekTeste", "falha %s %n %x ao atualizar", tipo);
    // An empty source is a case of its own, and the call must return for it too.
    TOrvekUtil::GravaRegistroEW("", "sem fonte", TOrvekUtil::TTipoRegistro::trInformation);
    SUCCEED();
}

} // namespace
