// TOrvekUtil: INI readers with defaults and the program's config.ini check.
#pragma once

#include <cstdint>
#include <string>

namespace TOrvekUtil {

// The integer of [pSecao] pItem in the Windows-form (or native) file pArq; pPadrao
// when the file or key is missing or the value is no integer. Creates nothing.
int32_t LerIntegerIni(const std::string& pArq, const std::string& pSecao, const std::string& pItem, int32_t pPadrao);

// The text of [pSecao] pItem; pPadrao when the file or the key is missing (a key
// present with an empty value gives ""). Creates nothing.
std::string LerStringIni(const std::string& pArq, const std::string& pSecao, const std::string& pItem,
                         const std::string& pPadrao);

// The folder of the running executable + "\config.ini", Windows-form when the
// program lies under ORVEK_ROOT (native, joined with "/", otherwise). Reads the
// /proc/self/exe link; "" when it cannot be read.
std::string NomeConfigIni();

// False when NomeConfigIni does not exist; otherwise True only when [DB]
// Servidor, Usuario, Senha and Base are all non-empty after trimming. Reads only.
bool ValidarConfigIni();

} // namespace TOrvekUtil
