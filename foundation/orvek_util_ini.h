// TOrvekUtil: INI readers with defaults.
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

} // namespace TOrvekUtil
