// Tests of the attribute kind and code conversion.
#include "foundation/atributos_conv.h"

#include <gtest/gtest.h>

namespace {

// Checks that every kind survives the trip to its code and back, and that unlisted combinations
// are not split into bits. The loop needs tmArqNormal to stay the last enumerator; kinds added
// after it would go untested.
TEST(AtributosConvTest, CodesAreComparedWhole)
{
    for (int k = 0; k <= int(TAtribFiles::tmArqNormal); ++k) {
        const auto kind = TAtribFiles(k);
        EXPECT_EQ(TAtributosConv::CodigoToAtributo(TAtributosConv::AtributoToCodigo(kind)), kind) << k;
    }
    EXPECT_EQ(TAtributosConv::CodigoToAtributo(33), TAtribFiles::tmSoLer);
    EXPECT_EQ(TAtributosConv::AtributoToCodigo(TAtribFiles::tmSoLer), 1u);
    EXPECT_EQ(TAtributosConv::AtributoToCodigo(TAtribFiles::tmDesconhecido), 999u);
    for (uint32_t code : {0u, 8u, 17u, 34u, 48u, 128u})
        EXPECT_EQ(TAtributosConv::CodigoToAtributo(code), TAtribFiles::tmNenhum) << code;
}

} // namespace
