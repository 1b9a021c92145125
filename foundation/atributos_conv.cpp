// Attribute kind and code conversion: see atributos_conv.h.
#include "foundation/atributos_conv.h"

// Translates attribute kinds to numeric codes and back through two separate switches, so a new
// kind needs a case in both. Codes up to 7 are sums of 1, 2 and 4: tmSoLerSistema is 1 + 4 = 5.
uint32_t TAtributosConv::AtributoToCodigo(TAtribFiles pAtrib)
{
    switch (pAtrib) {
    case TAtribFiles::tmNenhum: return 0;
    case TAtribFiles::tmSoLer: return 1;
    case TAtribFiles::tmOculto: return 2;
    case TAtribFiles::tmSoLerOculto: return 3;
    case TAtribFiles::tmSistema: return 4;
    case TAtribFiles::tmSoLerSistema: return 5;
    case TAtribFiles::tmOcultoSistema: return 6;
    case TAtribFiles::tmSolerOcultoSistema: return 7;
    case TAtribFiles::tmDiretorio: return 16;
    case TAtribFiles::tmDesconhecido: return 999;
    case TAtribFiles::tmArqNormal: return 32;
    }
    // Reached only by a value cast from outside the enumeration.
    return 0;
}

TAtribFiles TAtributosConv::CodigoToAtributo(uint32_t pCodigo)
{
    switch (pCodigo) {
    // 33 is 32 + 1 and goes one way only: tmSoLer is written back as 1, so the archive bit is
    // lost.
    case 1:
    case 33: return TAtribFiles::tmSoLer;
    case 2: return TAtribFiles::tmOculto;
    case 3: return TAtribFiles::tmSoLerOculto;
    case 4: return TAtribFiles::tmSistema;
    case 5: return TAtribFiles::tmSoLerSistema;
    case 6: return TAtribFiles::tmOcultoSistema;
    case 7: return TAtribFiles::tmSolerOcultoSistema;
    case 16: return TAtribFiles::tmDiretorio;
    case 999: return TAtribFiles::tmDesconhecido;
    case 32: return TAtribFiles::tmArqNormal;
    default: return TAtribFiles::tmNenhum;
    }
}
