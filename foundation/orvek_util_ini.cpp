// TOrvekUtil INI readers: see orvek_util_ini.h.
#include "foundation/orvek_util_ini.h"

#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "platform/win_path.h"

namespace TOrvekUtil {

std::string LerStringIni(const std::string& pArq, const std::string& pSecao, const std::string& pItem,
                         const std::string& pPadrao)
{
    const auto file = orvek::platform::toNativePath(pArq);
    if (!file)
        return pPadrao;
    return orvek::platform::iniReadString(*file, pSecao, pItem, pPadrao);
}

int32_t LerIntegerIni(const std::string& pArq, const std::string& pSecao, const std::string& pItem, int32_t pPadrao)
{
    const auto file = orvek::platform::toNativePath(pArq);
    if (!file)
        return pPadrao;
    const auto text = orvek::platform::iniReadValue(*file, pSecao, pItem);
    if (!text)
        return pPadrao;
    return orvek::platform::tryStrToInt(*text).value_or(pPadrao);
}

} // namespace TOrvekUtil
