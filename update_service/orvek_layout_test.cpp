// Tests of the layout tool that `cmake --install` runs: it lays the kit's
// programs out under ORVEK_ROOT, never puts an older program back over one
// the kit has updated since, and keeps a backup of what it replaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/program_output.h"
#include "testing/programa_com_versao.h"
#include "testing/scoped_orvek_root.h"

namespace {

namespace fs = std::filesystem;
using orvek::testing::programaComVersao;
using orvek::testing::readFile;

// The trailing backslash matters: file names are appended straight to this folder, here and in
// kProgramas.
constexpr const char* kKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";
// File name and the Windows folder it must end up in. SetUp builds one program for each entry and
// the first test checks each one at its target, so a new entry is covered by both.
const std::vector<std::pair<std::string, std::string>> kProgramas = {
    {"OrvekUpdateService.exe", kKit},
    {"Orvek_Update.exe", kKit},
    {"OrvekUpdateConfigurador.exe", kKit},
    {"OrvekUpdateServico.exe", kKit},
    {"OrvekFiscalServico.exe", "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\"},
};

// Gives each test its own root and a folder of freshly built programs, all at version 3.0.0.1. A
// test plants what is already installed, calls Rodar, then compares Instalado with the bytes in
// programas.
class OrvekLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(programas);
        // The version tool sits beside the programs; the last test runs it from here.
        fs::copy_file(ORVEK_VERSAO_EXE, programas / "orvek-versao");
        // Dropping the last four characters removes ".exe", so OrvekUpdateService.exe is built
        // under the name OrvekUpdateService. The temporary stream closes at the end of the
        // statement, so the files are complete before a test reads them.
        for (const auto& [nome, pasta] : kProgramas)
            std::ofstream(programas / nome, std::ios::binary)
                << programaComVersao(nome.substr(0, nome.size() - 4), "3.0.0.1");
    }
    // Runs the layout script through the shell and returns its output; the exit code comes back in
    // pCodigo.
    std::string Rodar(int& pCodigo)
    {
        return orvek::testing::outputOf(
            {"/bin/sh", ORVEK_LAYOUT_SCRIPT, "--root", root.root().string(), "--programs", programas.string()},
            pCodigo);
    }
    std::string Instalado(const std::string& pNome, const std::string& pPasta = kKit) const
    {
        return readFile(root.native(pPasta + pNome));
    }

    orvek::testing::ScopedOrvekRoot root;
    // Initialised from root, so it must stay declared after it.
    fs::path programas = root.root() / "lib-orvek";
};

TEST_F(OrvekLayoutTest, LaysOutEveryProgramAndKeepsABackupOfWhatItReplaces)
{
    const std::string velho = programaComVersao("OrvekUpdateService", "3.0.0.0");
    root.writeFile(std::string(kKit) + "OrvekUpdateService.exe", velho);
    int codigo = -1;
    const std::string saida = Rodar(codigo);
    ASSERT_EQ(codigo, 0) << saida;
    for (const auto& [nome, pasta] : kProgramas)
        EXPECT_EQ(Instalado(nome, pasta), readFile(programas / nome)) << nome;
    EXPECT_EQ(Instalado("OrvekUpdateService.old"), velho);
    EXPECT_FALSE(fs::exists(root.native(std::string(kKit) + "Orvek_Update.old"))) << "nothing was there to keep";

    // Run again: nothing changes, the backup stays the older program.
    EXPECT_NE(Rodar(codigo).find("(unchanged)"), std::string::npos);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(Instalado("OrvekUpdateService.old"), velho);
}

TEST_F(OrvekLayoutTest, NeverPutsAnOlderProgramBackOverANewerOne)
{
    struct Caso {
        const char* nome;
        std::string la;
        // True when the installed copy must survive the run: bytes untouched, the "kept" message
        // printed and no .old made.
        bool mantido;
    } casos[] = {
        {"newer in its last number", "3.0.0.2", true},
        {"newer in its first number", "4.0.0.0", true},
        {"ten is more than nine, not less", "3.0.0.10", true},
        {"older", "2.9.9.9", false},
        {"same version, other bytes", "3.0.0.1", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string la = programaComVersao("Orvek_Update", caso.la) + caso.nome;
        root.writeFile(std::string(kKit) + "Orvek_Update.exe", la);
        // The cases share one root: a backup left by "older" would otherwise satisfy the check of
        // the case after it.
        fs::remove(root.native(std::string(kKit) + "Orvek_Update.old"));
        int codigo = -1;
        const std::string saida = Rodar(codigo);
        EXPECT_EQ(codigo, 0) << saida;
        EXPECT_EQ(Instalado("Orvek_Update.exe"), caso.mantido ? la : readFile(programas / "Orvek_Update.exe"));
        // Compares two truths, so the message must also be absent when the program is replaced.
        EXPECT_EQ(saida.find("kept: its version " + caso.la + " is newer") != std::string::npos, caso.mantido)
            << saida;
        EXPECT_EQ(fs::exists(root.native(std::string(kKit) + "Orvek_Update.old")), !caso.mantido);
    }
}

TEST_F(OrvekLayoutTest, TheVersionToolReadsAProgramNamedAsTheCommandLineNamesIt)
{
    // What a technician types: absolute, relative to the current folder, Windows
    // form under ORVEK_ROOT; a missing file and an empty name read as no version.
    root.writeFile(std::string(kKit) + "OrvekUpdateService.exe", programaComVersao("OrvekUpdateService", "3.0.0.7"));
    const fs::path kit = root.native(kKit);
    const struct {
        const char* como;
        std::string nome;
        std::string saida;
        int codigo;
    } casos[] = {
        {"absolute", (kit / "OrvekUpdateService.exe").string(), "3.0.0.7\n", 0},
        {"relative", "OrvekUpdateService.exe", "3.0.0.7\n", 0},
        {"relative with a folder", "../Orvek_Update/OrvekUpdateService.exe", "3.0.0.7\n", 0},
        {"Windows form", std::string(kKit) + "OrvekUpdateService.exe", "3.0.0.7\n", 0},
        {"missing", "Nenhum.exe", "\n", 1},
        {"empty", "", "\n", 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.como);
        int codigo = -1;
        // The folder, tool and name travel as $1, $2 and $3, so backslashes and the empty name
        // reach the tool unchanged by the shell. The cd gives relative names their base, and exec
        // makes the tool's exit code the one checked.
        const std::string saida = orvek::testing::outputOf(
            {"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"$3\"", "sh", kit.string(), (programas / "orvek-versao").string(),
             caso.nome},
            codigo);
        EXPECT_EQ(saida, caso.saida);
        EXPECT_EQ(codigo, caso.codigo);
    }
}

} // namespace
