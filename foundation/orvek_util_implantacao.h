// TOrvekUtil: a required deployment setting (Orvek_Deploy.ini) as a text, or
// an exception that names the file, section and key; the download area's
// base; and the check of the deployment a program runs at its start.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deploy_settings.h"

namespace TOrvekUtil {

// The value of [pSecao] pChave in the deployment settings. Raises
// std::runtime_error when the file or the setting is missing (the message
// names them, never a value).
inline std::string ConfiguracaoObrigatoria(std::string_view pSecao, std::string_view pChave)
{
    auto valor = orvek::platform::DeploySettings::required(pSecao, pChave);
    if (!valor)
        throw std::runtime_error(valor.status().message());
    return *valor;
}

enum class TFormatoConfiguracao {
    fcTexto,           // required, not blank
    fcEndereco,        // required, an http:// or https:// address
    fcArquivoOpcional  // may be blank; when set, a file that exists (Windows form or native)
};

struct TConfiguracaoExigida {
    const char* Secao;
    const char* Chave;
    TFormatoConfiguracao Formato = TFormatoConfiguracao::fcTexto;
};

// What keeps a program from starting: the deployment file missing, its
// scrambler key ([Seguranca] Chave) unusable, a setting of pExigidas missing or
// malformed, a folder of pPastasGravaveis (Windows form) missing or not
// writable. One text a problem, naming the section and key (never a value)
// or the folder; the first problem of the file names the file too, once
// ("arquivo de implantação \"<path>\": ..."); empty when all is in place.
// Reads the file and the folders.
std::vector<std::string> VerificarImplantacao(const std::vector<TConfiguracaoExigida>& pExigidas,
                                              const std::vector<std::string>& pPastasGravaveis);
// The download area's base address that replaces "/orveksistemas1/Web/" in
// published paths: [Download] Url less its final "ftp/" (with
// Url=http://h/ftp/ it is http://h/). Raises std::runtime_error, naming the
// file and key, when the setting is missing or does not end with "/ftp/".
inline std::string BaseAreaDownload()
{
    const std::string url = ConfiguracaoObrigatoria("Download", "Url");
    constexpr std::string_view kFinal = "/ftp/";
    if (url.size() <= kFinal.size() || url.compare(url.size() - kFinal.size(), kFinal.size(), kFinal) != 0)
        throw std::runtime_error("[Download] Url de " + std::string(orvek::platform::DeploySettings::kWindowsPath) +
                                 " deve terminar em /ftp/");
    return url.substr(0, url.size() - 4);
}

} // namespace TOrvekUtil
