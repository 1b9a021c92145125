// The fixture of the TAtualizadorAutomatico tests: a private ORVEK_ROOT whose
// kit folder holds the test service program as OrvekUpdateService.exe, the
// API test double publishing a version and its archive, service control
// without pauses, and log mails caught by a fake transport.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/enviar_email.h"
#include "platform/service_registry.h"
#include "testing/api_test_double.h"
#include "testing/fake_mail_transport.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/scoped_tempos_servico.h"
#include "testing/test_files.h"
#include "updater/atualizador_automatico.h"

namespace orvek::updater_test {

namespace fs = std::filesystem;

inline constexpr const char* kKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";
inline constexpr const char* kServico = "OrvekSistemasUpdateService";
inline constexpr const char* kExeServico = "OrvekUpdateService.exe";
inline constexpr const char* kSistema = "Orvek_Update13";
inline constexpr const char* kVersaoConsulta = "/up/VersaoSistema/Versao";
inline constexpr const char* kArquivo = "/ftp/kit/Orvek_Update.zip";

// One published version as the version-check API lists it.
inline nlohmann::json VersaoPublicada(const nlohmann::json& pNomeExe = "Orvek_Update.zip",
                                      const nlohmann::json& pCaminho = "/orveksistemas1/Web/ftp/kit/")
{
    return {{"Id", 7},          {"IDEmpresa", 1},        {"Sistema", kSistema},
            {"Versao", "3.0.0.2"}, {"UsuarioFTP", "ftp"}, {"SenhaFTP", "senha-ftp"},
            {"nomeExe", pNomeExe}, {"CaminhoFTP", pCaminho}, {"dataExecutavel", "2026-11-30T10:20:30.000"}};
}

class AtualizadorAutomaticoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing and starting services needs root";
        api.configure(root);
        anterior = TEnviarEmail::DefinirTransportePadrao(mail);
    }
    void TearDown() override
    {
        if (anterior)
            TEnviarEmail::DefinirTransportePadrao(anterior);
    }

    fs::path Nativo(const std::string& pNome) const { return root.native(std::string(kKit) + pNome); }
    void Gravar(const std::string& pNome, const std::string& pConteudo) const { root.writeFile(std::string(kKit) + pNome, pConteudo); }

    // Publishes one version whose archive kit/Orvek_Update.zip holds these entries (name -> bytes).
    void Publicar(const nlohmann::json& pEntradas)
    {
        testing::ApiScenario s = testing::ApiScenario::exampleDeploy();
        s.versoesSistema = nlohmann::json::array({VersaoPublicada()});
        s.arquivos["kit/Orvek_Update.zip"] = testing::zipOf(pEntradas);
        api.setScenario(s);
    }

    // The test service program as OrvekUpdateService.exe in the kit, installed and, when asked, started.
    void PrepararServico(bool pIniciar, const std::string& pComportamento = "")
    {
        servico = std::make_unique<testing::ScopedStandInService>(Nativo(kExeServico), kServico, pComportamento);
        ASSERT_TRUE(servico->install());
        if (pIniciar) {
            ASSERT_TRUE(servico->start());
        }
    }

    TAtualizadorAutomatico Atualizador(const std::string& pServico = kServico, const std::string& pExe = kExeServico) const
    {
        TAtualizadorAutomatico a(kSistema, "3.0.0.1", pServico, pExe);
        a.FPathTrabalho = kKit;
        a.FPathTemp = std::string(kKit) + "temp_api\\";
        return a;
    }

    // The kit folder as the swap leaves it: every file with its contents and
    // mode, without the staging folder and the log tree.
    std::map<std::string, std::string> Kit() const
    {
        std::map<std::string, std::string> kit;
        for (const auto& [nome, conteudo] : testing::filesBelow(Nativo(""))) {
            if (nome.rfind("temp_api/", 0) == 0 || nome.rfind("LogOrvek_Update/", 0) == 0)
                continue;
            const auto modo = fs::status(Nativo(nome)).permissions() & fs::perms::mask;
            kit[nome] = std::to_string(static_cast<unsigned>(modo)) + ":" + conteudo;
        }
        return kit;
    }

    // The text of every log mail sent so far, joined.
    std::string Mails() const
    {
        std::string todos;
        for (const auto& m : mail->sent)
            todos += m.message.htmlBody + "\n";
        return todos;
    }

    testing::ScopedOrvekRoot root;
    testing::ApiTestDouble api;
    testing::ScopedTemposServico tempos;
    std::shared_ptr<testing::FakeMailTransport> mail = std::make_shared<testing::FakeMailTransport>();
    std::shared_ptr<platform::MailTransport> anterior;
    std::unique_ptr<testing::ScopedStandInService> servico;
};

} // namespace orvek::updater_test
