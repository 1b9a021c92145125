// TOrvekUtil file routines: see orvek_util_arquivo.h.
#include "foundation/orvek_util_arquivo.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file_search.h"
#include "platform/win_path.h"

namespace TOrvekUtil {

// Answers whether a path or pattern matches anything on disk, and builds dated log names while
// creating their folder. GetNomeArqLog only supplies the current time; GetNomeArqLogEm does the
// work from one decoded moment, so folder and stamp cannot disagree.
bool FileExistNetwork(const std::string& pFileName) { return orvek::platform::directorySearchFindsAny(pFileName); }

std::string GetNomeArqLog(const std::string& pPath, const std::string& pAlias)
{
    return GetNomeArqLogEm(pPath, pAlias, orvek::platform::nowDateTime());
}

std::string GetNomeArqLogEm(const std::string& pPath, const std::string& pAlias, orvek::platform::DateTime pMomento)
{
    const auto d = orvek::platform::decodeDateTime(pMomento);
    // Only the first character decides: "/n/" takes '/', while "C:\Logs\" and an empty path take
    // '\'.
    const char sep = (!pPath.empty() && pPath.front() == '/') ? '/' : '\\';
    char ano[8], mes[4], carimbo[24];
    std::snprintf(ano, sizeof ano, "%04d", d.year);
    std::snprintf(mes, sizeof mes, "%02d", d.month);
    std::snprintf(carimbo, sizeof carimbo, "%04d%02d%02d%02d%02d%02d%03d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second, d.millisecond);
    std::string pasta = pPath + ano + sep + mes + sep;
    if (!pAlias.empty()) {
        // The alias names the sub-folder that holds the file, so the folder
        // created here is the one the file lies in.
        pasta += pAlias;
        // An alias that already ends in a separator does not get a second one.
        if (pasta.back() != '\\' && pasta.back() != '/')
            pasta += sep;
    }
    // The native form serves only to create the folder; the returned name keeps the caller's form.
    const auto nativa = orvek::platform::toNativePath(pasta);
    if (!nativa)
        throw std::filesystem::filesystem_error("pasta de log inválida", pasta,
                                                std::make_error_code(std::errc::invalid_argument));
    // A folder that already exists is not an error.
    std::filesystem::create_directories(*nativa);
    return pasta + carimbo + ".log";
}

} // namespace TOrvekUtil
