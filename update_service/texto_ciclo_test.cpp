// Tests of the cycle's text and file routines: list text as TStrings.Text,
// Windows file-name parts and the replacing copy.
#include "update_service/texto_ciclo.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/scoped_orvek_root.h"

namespace {

// Checks the text and file routines against literal expected values. The first two tests are
// tables run in memory. The other two build files under a ScopedOrvekRoot, hand Windows-form paths
// to the routines, and look at the resulting content through native paths or at the returned text.
// SCOPED_TRACE names the table row that failed.
TEST(TextoCicloTest, DefinirTextoSplitsLikeTStringsText)
{
    struct Linha {
        const char* texto;
        std::vector<std::string> linhas;
    } linhas[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(::testing::PrintToString(std::string(l.texto)));
        // The list starts with an old entry, so a DefinirTexto that appended instead of replacing
        // would fail on each row.
        std::vector<std::string> lista = {"antiga"};
        TextoCiclo::DefinirTexto(lista, l.texto);
        EXPECT_EQ(lista, l.linhas);
    }
    // The empty middle line must survive the join as two breaks in a row.
    EXPECT_EQ(TextoCiclo::JuntarLinhas({"a", "", "b"}), "a\r\n\r\nb");
}

TEST(TextoCicloTest, WindowsFileNameParts)
{
    struct Linha {
        const char *caminho, *nome, *pasta;
    } linhas[] = {
        {"C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\PDV.exe", "PDV.exe", "C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\"},
        {"C:PDV.exe", "PDV.exe", "C:"},
        {"PDV.exe", "PDV.exe", ""},
        {"C:\\PASTA\\", "", "C:\\PASTA\\"},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.caminho);
        EXPECT_EQ(TextoCiclo::NomeArquivo(l.caminho), l.nome);
        EXPECT_EQ(TextoCiclo::PastaArquivo(l.caminho), l.pasta);
    }
}

TEST(TextoCicloTest, CopiarSubstituindoReplacesOrFailsLeavingTheOldCopy)
{
    orvek::testing::ScopedOrvekRoot root;
    root.writeFile("C:\\K\\Config.db", "novo");
    root.writeFile("C:\\K\\Config.log", "antigo");
    TextoCiclo::CopiarSubstituindo("C:\\K\\Config.db", "C:\\K\\Config.log");
    EXPECT_EQ(orvek::testing::readFile(root.native("C:\\K\\Config.log")), "novo");

    // With its source gone the second copy must fail, while Config.log still holds "novo" from the
    // first one.
    std::filesystem::remove(root.native("C:\\K\\Config.db"));
    try {
        TextoCiclo::CopiarSubstituindo("C:\\K\\Config.db", "C:\\K\\Config.log");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message must carry both paths as the caller wrote them, in Windows form.
        EXPECT_NE(std::string(e.what()).find("C:\\K\\Config.db"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("C:\\K\\Config.log"), std::string::npos) << e.what();
    }
    EXPECT_EQ(orvek::testing::readFile(root.native("C:\\K\\Config.log")), "novo");
    // Config.log must be the single entry left; a temporary file that the failed copy did not
    // remove would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.native("C:\\K\\")), {}), 1);
}

// The station report's copy of the settings file: decoded from whatever the
// kit reads (UTF-8, CP1252, UTF-16LE) to UTF-8, its lines joined by CR LF and
// otherwise as stored (the scrambled CNPJ and counters included).
TEST(TextoCicloTest, LerTextoArquivoDecodesTheFileAndKeepsItsText)
{
    orvek::testing::ScopedOrvekRoot root;
    // The lengths are given because the text holds zero bytes, at which a plain C string would
    // end. The 16 bytes are eight UTF-16LE units after the two-byte mark: [ G ] CR LF C = ç.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("[\0G\0]\0\r\0\n\0C\0=\0\xE7\0", 16);
    struct Caso {
        const char* nome;
        std::string bytes;
        std::string texto;
    } casos[] = {
        {"utf8", "[Geral]\nCNPJ=0012AB\nFalhaPG=3\n", "[Geral]\r\nCNPJ=0012AB\r\nFalhaPG=3"},
        {"crlf", "[Tempo]\r\nMinutos=30\r\n\r\nx= a b \r\n", "[Tempo]\r\nMinutos=30\r\n\r\nx= a b "},
        {"cp1252", "[Loja]\r\nNome=Pa\xE7oca\r\n", "[Loja]\r\nNome=Pa\xC3\xA7oca"},
        {"utf16", utf16, "[G]\r\nC=\xC3\xA7"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        root.writeFile("C:\\K\\Orvek_Update.ini", c.bytes);
        // Each expected text lacks the file's final line break, since JuntarLinhas puts none after
        // the last line; the blank line and the trailing space in "crlf" stay.
        EXPECT_EQ(TextoCiclo::LerTextoArquivo("C:\\K\\Orvek_Update.ini"), c.texto);
    }
    // A missing file gives "" and raises nothing.
    EXPECT_EQ(TextoCiclo::LerTextoArquivo("C:\\K\\Falta.ini"), "");
}

} // namespace
