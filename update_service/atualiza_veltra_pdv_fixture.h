// Test fixture of the product update: a private ORVEK_ROOT with an installed
// point-of-sale and back-office program, the API test double on loopback and
// helpers that build ZIP packages and read folders back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/orvek_update_config.h"
#include "foundation/veltra_util.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "testing/test_files.h"
#include "update_service/atualiza_veltra_pdv.h"

class AtualizaVeltraPDVFixture : public ::testing::Test {
protected:
    static constexpr const char* kCNPJ = "12345678000195";
    static constexpr const char* kPastaPDV = "C:\\SISTEMAS\\PDVORVEK\\";
    static constexpr const char* kProgramas = "C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\";
    static constexpr const char* kExePDV = "C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\PDV.exe";
    static constexpr const char* kCache = "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\PDVORVEK\\";
    static constexpr const char* kPastaVeltra = "C:\\REZ7\\VELTRA\\SERVER\\ATUALIZA\\";
    static constexpr const char* kCaminhoPDV = "pdv/PDV_310.zip";
    // How Arquivos shows the installed executables' bytes (keeps failure output short).
    static constexpr const char* kOriginal = "<executável original>";

    void SetUp() override
    {
        api.configure(root);
        // A real executable with a version resource stands for both programs.
        const std::string exe = orvek::testing::readFile(ORVEK_UPDATE_SERVICE_EXE);
        ASSERT_FALSE(exe.empty());
        original = exe;
        root.writeFile(kExePDV, exe);
        root.writeFile(std::string(kProgramas) + "lib.dll", "lib antiga");
        root.writeFile(std::string(kPastaVeltra) + "VELTRA.exe", exe);
        root.writeFile(TVeltraUtil::kServidorIni, "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n");
        Versoes({Versao("PDVORVEK", "3.1.0.0", kCaminhoPDV)});
    }
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    static nlohmann::json Versao(const char* pSistema, const char* pVersao, nlohmann::json pCaminho)
    {
        return {{"Id", 7},         {"Sistema", pSistema}, {"Versao", pVersao},     {"CaminhoFTP", pCaminho},
                {"dt_inc", "2026-12-01T10:00:00"}, {"usu_inc", 1}, {"usu_alt", 1}};
    }
    void Versoes(std::vector<nlohmann::json> pVersoes)
    {
        auto cenario = orvek::testing::ApiScenario::exampleDeploy();
        cenario.versoesProduto = pVersoes;
        api.setScenario(cenario);
    }

    // A ZIP archive of the entries (name -> contents), names as given.
    static std::string Zip(const nlohmann::json& pEntradas) { return orvek::testing::zipOf(pEntradas); }

    TAtualizaVeltraPDV Novo()
    {
        return TAtualizaVeltraPDV([this](const std::string& pLinha) { logs.push_back(pLinha); });
    }

    // AtualizarPDV with the fixture's CNPJ, cache and folder.
    bool AtualizarPDV()
    {
        exe = kPastaPDV;
        return Novo().AtualizarPDV(kCNPJ, kCache, exe, versao, data);
    }

    // Every file below a Windows-form folder: relative name -> contents (kOriginal
    // for the bytes of the installed executables).
    std::map<std::string, std::string> Arquivos(const std::string& pPasta) const
    {
        auto saida = orvek::testing::filesBelow(root.native(pPasta));
        for (auto& [nome, conteudo] : saida)
            if (conteudo == original)
                conteudo = kOriginal;
        return saida;
    }

    // Nothing is left in the work folder (package, signature, unpack folder).
    bool TrabalhoVazio() const
    {
        const auto pasta = root.native(TAtualizaVeltraPDV::PastaTrabalho());
        return !std::filesystem::exists(pasta) || std::filesystem::is_empty(pasta);
    }

    size_t Pedidos(const std::string& pCaminho) const { return api.requestsTo(pCaminho).size(); }

    orvek::testing::ScopedOrvekRoot root;
    orvek::testing::ApiTestDouble api;
    std::string original;  // the installed executables' bytes
    std::vector<std::string> logs;
    std::string exe, versao;
    orvek::platform::DateTime data = 0;
};
