// TManipularArquivos: running-program, window and client-library checks.
#pragma once

#include <string>

namespace TManipularArquivos {

// True when a running process's program file name (argv[0] or its executable)
// equals Nome, ignoring case. Reads /proc; never throws. (The check the kit
// uses is TVerificaProcesso.)
bool VerficarSeAplicaticoEstarRodandoPeloNomeDoExecutavel(const std::string& Nome);

// Brings the top-level window titled AppName to the front. This platform has
// no such windows: always false.
bool MostrarAppExecutado(const std::string& AppName);

// pPastaEXE ends with a backslash. Creates pPastaEXE + "bin"; true when
// "bin\libpq.dll" exists below pPastaEXE, otherwise copies pPastaEXE +
// "libpq.dll" there and returns whether that worked. Never throws.
bool VerificarDLL_PastaBIN(const std::string& pPastaEXE);

} // namespace TManipularArquivos
