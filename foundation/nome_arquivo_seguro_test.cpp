// Tests of the plain-name check for names taken from outside.
#include "foundation/nome_arquivo_seguro.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks NomeArquivoSimples against names it must accept, accents, blanks and leading dots
// included, and names it must refuse.
TEST(NomeArquivoSeguroTest, AcceptsOnlyOnePlainName)
{
    for (const char* bom : {"PDV_310.zip", "PDV.exe", "ação 1.dll", "a.b.c", ".oculto", "x"}) {
        SCOPED_TRACE(bom);
        EXPECT_TRUE(NomeArquivoSimples(bom));
    }
    // The explicit length 3 keeps the embedded NUL; built from the literal alone, the string would
    // be "a", an accepted name.
    const std::string ruins[] = {"",       ".",         "..",        "../a.zip", "a\\b.zip", "a/b.zip", "C:a.zip",
                                 "a..zip", "a\tb.zip",  "a\nb",     "a\x7F",    std::string("a\0b", 3),
                                 "\\\\h\\s"};
    for (const auto& ruim : ruins) {
        SCOPED_TRACE(ruim);
        EXPECT_FALSE(NomeArquivoSimples(ruim));
    }
}

} // namespace
