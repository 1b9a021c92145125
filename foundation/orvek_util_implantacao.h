// TOrvekUtil: a required deployment setting (Orvek_Deploy.ini) as a text, or
// an exception that names the file, section and key.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

} // namespace TOrvekUtil
