// Tests of the version check: the comparison and log text, and the real
// OrvekUpdateServico.exe under a private ORVEK_ROOT.
#include "version_check/frm_orvek_update_servico.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_launcher.h"
#include "testing/programa_com_versao.h"
#include "testing/program_output.h"
#include "testing/scoped_orvek_root.h"

namespace {

namespace fs = std::filesystem;
using orvek::testing::programaComVersao;

TEST(FrmOrvekUpdateServicoTest, ComparesTheFourNumbersOfEachVersion)
{
    struct Caso {
        const char* nome;
        std::vector<std::string> versoes;
        bool iguais;
    };
    // Each malformed row meets a different refusal: too few parts, a fifth part, an empty part, a
    // character that is neither digit nor dot, and a part of more than nine digits.
    const Caso casos[] = {
        {"all equal", {"3.0.0.1", "3.0.0.1", "3.0.0.1", "3.0.0.1"}, true},
        {"same dot-less digits, other numbers", {"3.0.1.10", "3.0.11.0"}, false},
        {"10 against 1 and 0", {"3.0.0.10", "3.0.1.0"}, false},
        {"leading zeros are the same number", {"3.0.0.1", "03.00.0.001"}, true},
        {"missing counts as 0.0.0.0", {"", "0.0.0.0"}, true},
        {"missing against a version", {"", "3.0.0.1"}, false},
        {"three numbers is no version", {"3.0.0", ""}, true},
        {"five numbers is no version", {"3.0.0.1.5", ""}, true},
        {"empty number is no version", {"3..0.1", ""}, true},
        {"sign is no version", {"-3.0.0.1", ""}, true},
        {"huge number is no version", {"99999999999.0.0.1", ""}, true},
        {"blank around is no version", {" 3.0.0.1", ""}, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(TfrmOrvekUpdateServico::VersoesIguais(caso.versoes), caso.iguais);
    }
}

TEST(FrmOrvekUpdateServicoTest, ShowsEachVersionWithoutDots)
{
    const std::pair<const char*, const char*> casos[] = {
        {"3.0.0.1", "3001"},
        {"0.0.0.1", "1"},
        {"0.0.0.0", "0"},
        {"65535.65535.65535.65535", "65535655356553565535"}, // wider than 64 bits
        {"", "0"},
        {"a.b.c.d", "0"},
        {"3.0.0", "0"},
    };
    for (const auto& [versao, texto] : casos) {
        SCOPED_TRACE(versao);
        EXPECT_EQ(TfrmOrvekUpdateServico::NumeroSemPontos(versao), texto);
    }
    EXPECT_EQ(TfrmOrvekUpdateServico::TextoDivergencia("3.0.0.1", "", "3.0.0.1", "3.0.0.1"),
              "Erro na validação de versão:\r\n Update(3001) Config(0) Service(3001) Servico(3001)\r\n"
              " Versões: Update 3.0.0.1, Config sem versão, Service 3.0.0.1, Servico 3.0.0.1");
}

// The real program over a kit folder whose programs carry given versions.

// Lays out the three programs; std::nullopt leaves one out.
void Kit(const orvek::testing::ScopedOrvekRoot& root, const std::optional<std::string>& update,
         const std::optional<std::string>& config, const std::optional<std::string>& service)
{
    // The pairs hold references to the parameters, so the optionals are not copied; they are used
    // only within this call.
    const std::pair<const char*, const std::optional<std::string>&> programas[] = {
        {"Orvek_Update", update}, {"OrvekUpdateConfigurador", config}, {"OrvekUpdateService", service}};
    for (const auto& [nome, versao] : programas)
        if (versao)
            root.writeFile(std::string(TfrmOrvekUpdateServico::kPastaKit) + nome + ".exe",
                           programaComVersao(nome, *versao));
}

// Returns the program's exit code, or -1 when runAndWait gives none; -1 is none of the program's
// own codes, so a failed launch cannot pass for a result.
int Rodar(const std::vector<std::string>& argumentos = {})
{
    std::vector<std::string> argv{ORVEK_UPDATE_SERVICO_EXE};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    auto codigo = orvek::platform::runAndWait(argv);
    return codigo ? *codigo : -1;
}

// Every log entry's text.
std::vector<std::string> Logs(const orvek::testing::ScopedOrvekRoot& root)
{
    std::vector<std::string> logs;
    const fs::path pasta = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\");
    // The directory iterator would throw on a missing folder, and a run that logs nothing may
    // leave none; the result is then an empty list.
    if (fs::exists(pasta))
        for (const auto& f : fs::recursive_directory_iterator(pasta))
            if (f.path().extension() == ".log")
                logs.push_back(orvek::testing::readFile(f.path()));
    return logs;
}

// The log check comes after both runs, so it covers the one with arguments too.
TEST(OrvekUpdateServicoExeTest, EqualVersionsEndWithoutALogEntryWhateverTheArguments)
{
    orvek::testing::ScopedOrvekRoot root;
    Kit(root, "3.0.0.1", "3.0.0.1", "3.0.0.1");
    EXPECT_EQ(Rodar(), TfrmOrvekUpdateServico::kVersoesIguais);
    // The updater runs this file so while the retired service is installed.
    EXPECT_EQ(Rodar({"/uninstall", "/silent"}), TfrmOrvekUpdateServico::kVersoesIguais);
    EXPECT_TRUE(Logs(root).empty());
}

TEST(OrvekUpdateServicoExeTest, HelpPrintsTheUsageAndOtherArgumentsAreNotedInTheLog)
{
    orvek::testing::ScopedOrvekRoot root;
    Kit(root, "3.0.0.1", "3.0.0.1", "3.0.0.1");
    for (const char* ajuda : {"--help", "-h", "/?"}) {
        SCOPED_TRACE(ajuda);
        int codigo = -1;
        const std::string saida = orvek::testing::outputOf({ORVEK_UPDATE_SERVICO_EXE, ajuda}, codigo);
        EXPECT_EQ(codigo, 0);
        EXPECT_EQ(saida.rfind("uso: OrvekUpdateServico.exe", 0), 0u) << saida;
    }
    EXPECT_TRUE(Logs(root).empty());

    // Still the comparison, and one log line that says what was ignored.
    EXPECT_EQ(Rodar({"--comparar", std::string(5000, 'x') + "\r\n"}), TfrmOrvekUpdateServico::kVersoesIguais);
    const auto logs = Logs(root);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("Argumentos ignorados (o programa não recebe argumentos): \"--comparar\" \"xxx"),
              std::string::npos)
        << logs[0];
    EXPECT_LT(logs[0].size(), 2000u) << "a huge argument is cut short";
}

TEST(OrvekUpdateServicoExeTest, NoProgramAtAllReadsAsFourZerosAndIsNoMismatch)
{
    orvek::testing::ScopedOrvekRoot root;
    EXPECT_EQ(Rodar(), TfrmOrvekUpdateServico::kVersoesIguais);
    EXPECT_TRUE(Logs(root).empty());
}

TEST(OrvekUpdateServicoExeTest, AMismatchIsLoggedWithTheFourNumbers)
{
    struct Caso {
        const char* nome;
        std::optional<std::string> update, config, service;
        const char* linha;
        const char* versoes;   // the line of dotted versions after it
    };
    const Caso casos[] = {
        {"configurator missing", "3.0.0.1", std::nullopt, "3.0.0.1",
         " Update(3001) Config(0) Service(3001) Servico(3001)",
         " Versões: Update 3.0.0.1, Config sem versão, Service 3.0.0.1, Servico 3.0.0.1"},
        // Four equal dot-less numbers: only the dotted versions tell them apart.
        {"same dot-less digits", "3.0.1.10", "3.0.1.10", "3.0.11.0",
         " Update(30110) Config(30110) Service(30110) Servico(30110)",
         " Versões: Update 3.0.1.10, Config 3.0.1.10, Service 3.0.11.0, Servico 3.0.11.0"},
        {"service is a cut file", "3.0.0.1", "3.0.0.1", std::nullopt,
         " Update(3001) Config(3001) Service(0) Servico(0)",
         " Versões: Update 3.0.0.1, Config 3.0.0.1, Service sem versão, Servico sem versão"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        orvek::testing::ScopedOrvekRoot root;
        Kit(root, caso.update, caso.config, caso.service);
        if (!caso.service) // a program cut inside its header
            root.writeFile("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe",
                           programaComVersao("OrvekUpdateService", "3.0.0.1").substr(0, 40));
        EXPECT_EQ(Rodar(), TfrmOrvekUpdateServico::kVersoesDiferentes);
        const auto logs = Logs(root);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(std::string("\r\nErro na validação de versão:\r\n") + caso.linha + "\r\n" +
                               caso.versoes + "\r\n"),
                  std::string::npos)
            << logs[0];
    }
}

} // namespace
