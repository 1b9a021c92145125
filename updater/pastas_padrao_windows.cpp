// TPastasPadraoWindows: see pastas_padrao_windows.h.
#include "updater/pastas_padrao_windows.h"

#include "foundation/manipular_arquivos_pastas.h"

std::string TPastasPadraoWindows::PastaTempWindows() { return TManipularArquivos::GetPastaTemp(); }

std::string TPastasPadraoWindows::PastaWindows() { return "C:\\Windows"; }

std::string TPastasPadraoWindows::PastaWindowsSystem() { return TManipularArquivos::GetPastaWin32(); }
