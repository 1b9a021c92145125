// The deployment settings of a bench run: the example file under the root the
// script prepared (ORVEK_ROOT), pointed at the API test double of the run.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <tuple>

#include "platform/deploy_settings.h"
#include "platform/ini_file.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"

namespace orvek::bench {

// Writes $ORVEK_ROOT's Orvek_Deploy.ini (0600) from the example, with the
// update API, version API and download addresses of pApi. Raises
// std::runtime_error when a key cannot be written.
inline void Implantacao(const orvek::testing::ApiTestDouble& pApi)
{
    namespace fs = std::filesystem;
    const fs::path ini = orvek::platform::DeploySettings::nativePath();
    fs::create_directories(ini.parent_path());
    fs::copy_file(orvek::testing::exampleDeploySettings(), ini, fs::copy_options::overwrite_existing);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& [secao, chave, valor] : {std::tuple{"ApiAtualizacao", "Url", pApi.updateApiUrl()},
                                              std::tuple{"ApiVersao", "Url", pApi.versionApiUrl()},
                                              std::tuple{"Download", "Url", pApi.downloadUrl()}})
        if (const auto s = orvek::platform::iniWriteString(ini, secao, chave, valor); !s.ok())
            throw std::runtime_error(s.message());
}

} // namespace orvek::bench
