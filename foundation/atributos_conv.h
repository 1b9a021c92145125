// TAtribFiles and TAtributosConv: file-attribute kinds and the Windows
// attribute codes (read-only 1, hidden 2, system 4, folder 16, archive 32).
#pragma once

#include <cstdint>

enum class TAtribFiles {
    tmNenhum,
    tmSoLer,
    tmOculto,
    tmSoLerOculto,
    tmSistema,
    tmSoLerSistema,
    tmOcultoSistema,
    tmSolerOcultoSistema,
    tmDiretorio,
    tmDesconhecido,
    tmArqNormal,
};

class TAtributosConv {
public:
    // The code of a kind (tmDesconhecido gives 999, which stands for a missing entry).
    static uint32_t AtributoToCodigo(TAtribFiles pAtrib);

    // The kind of a code, compared whole: only the codes the kinds give (and 33,
    // a read-only archive, as tmSoLer) have a kind; every other code is tmNenhum.
    static TAtribFiles CodigoToAtributo(uint32_t pCodigo);
};
