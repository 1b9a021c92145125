// TOrvekUtil INI readers: see orvek_util_ini.h.
#include "foundation/orvek_util_ini.h"

#include <filesystem>
#include <system_error>

#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "platform/win_path.h"

namespace TOrvekUtil {

std::string LerStringIni(const std::string& pArq, const std::string& pSecao, const std::string& pItem,
                         const std::string& pPadrao)
{
    // A path that has no native form is treated like a missing file: the caller gets the default,
    // not an error.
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
    // Text that is present but no integer, such as "1x" or an empty value, also falls back to
    // pPadrao.
    return orvek::platform::tryStrToInt(*text).value_or(pPadrao);
}

std::string NomeConfigIni()
{
    std::error_code erro;
    // The link names the running program itself, so the result depends neither on the current
    // folder nor on how the program was called.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", erro);
    if (erro || exe.empty())
        return {};
    const std::string pasta = orvek::platform::toWindowsPath(exe.parent_path());
    // Outside ORVEK_ROOT the folder stays a native path, where a backslash would be
    // part of the file name.
    const char separador = !pasta.empty() && pasta.front() == '/' ? '/' : '\\';
    std::string nome = pasta;
    // A root folder already ends with its separator, which must not be doubled.
    if (nome.empty() || nome.back() != separador)
        nome += separador;
    return nome + "config.ini";
}

bool ValidarConfigIni()
{
    const std::string nome = NomeConfigIni();
    // An empty name means that the executable's path could not be read. fileExists takes the name
    // as built, while the INI reader below needs the native path, hence the later conversion.
    if (nome.empty() || !orvek::platform::fileExists(nome))
        return false;
    const auto file = orvek::platform::toNativePath(nome);
    if (!file)
        return false;
    // With "" as the default, a missing key and a blank one look the same, and the first such key
    // settles the answer.
    for (const char* chave : {"Servidor", "Usuario", "Senha", "Base"}) {
        // The INI reader already trims values.
        if (orvek::platform::iniReadString(*file, "DB", chave, "").empty())
            return false;
    }
    return true;
}

} // namespace TOrvekUtil
