// The settings rules on real files below a private ORVEK_ROOT: the package
// folder found from the product folders, and the validation table.
#include "configurator/configurador_campos.h"

#include <gtest/gtest.h>

#include "testing/scoped_orvek_root.h"

namespace {

// Starts with the line break because the code under test joins both into each message; the texts
// must match byte for byte.
const char* const kVerifique = "\r\nVerifique se existe no caminho informado";

// GoogleTest builds a new fixture for each test, so both tests start from freshly written files
// and can't disturb each other.
class ConfiguradorCamposTest : public ::testing::Test {
protected:
    ConfiguradorCamposTest() {
        // This folder and the next agree: the PDV.INI names the same back office whose
        // SERVIDOR.INI is written here, so both routes can succeed.
        raiz.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n");
        raiz.writeFile("C:\\SISTEMAS\\PDVORVEK\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=C:\\REZ7\\VELTRA\r\n");
        // C:\NADA is never created by the fixture, so this PDV.INI points at a back office that
        // isn't there.
        raiz.writeFile("C:\\PDVSEMRET\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=C:\\NADA\\\r\n");
        // The section exists but the key doesn't, which makes the reader fall back to its empty
        // default.
        raiz.writeFile("C:\\PDVVAZIO\\DATA\\PDV.INI", "[GERAL]\r\n");
        // If the dots were resolved, this could reach the real back-office folder. The tables
        // expect the text to come back unchanged and no file to be found.
        raiz.writeFile("C:\\PDVHOSTIL\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=..\\..\\..\\REZ7\\VELTRA\r\n");
        // A name of 100000 letters is far over what Linux file systems accept, so the lookup has
        // to answer "not there" instead of failing.
        raiz.writeFile("C:\\PDVLONGO\\DATA\\PDV.INI",
                       "[GERAL]\r\nRETAGUARDA_PATH=C:\\" + std::string(100000, 'A') + "\r\n");
    }
    // A member, so the root is in place before the constructor body writes into it and lasts until
    // the test ends.
    orvek::testing::ScopedOrvekRoot raiz;
};

} // namespace

TEST_F(ConfiguradorCamposTest, BuscarCaminhoAtualizacao) {
    struct Caso {
        const char* nome;
        // esperado is the returned folder, servidorIni what the in-out argument must hold
        // afterwards.
        std::string veltra, pdv, esperado, servidorIni;
    };
    // Both routes lead to this one file, because the PDV.INI names the same back office.
    const std::string servidor = "C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI";
    // The same back office gives two different folders: through its own SERVIDOR.INI the result
    // contains SERVER, taken from Path, while through PDV.INI it is C:\REZ7\VELTRA\UPDATEPACK\,
    // since Path is not read there.
    const Caso casos[] = {
        {"back-office SERVIDOR.INI names the server folder", "C:\\REZ7\\VELTRA\\", "",
         "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\", servidor},
        {"typed without the final backslash", "C:\\REZ7\\VELTRA", "", "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\",
         servidor},
        {"the back-office folder wins over the point of sale", "C:\\REZ7\\VELTRA\\", "C:\\PDVSEMRET\\",
         "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\", servidor},
        {"point of sale names the back office", "", "C:\\SISTEMAS\\PDVORVEK\\", "C:\\REZ7\\VELTRA\\UPDATEPACK\\",
         servidor},
        {"missing back-office file: the point of sale is asked", "C:\\NADA\\", "C:\\SISTEMAS\\PDVORVEK",
         "C:\\REZ7\\VELTRA\\UPDATEPACK\\", servidor},
        {"RETAGUARDA_PATH without SERVIDOR.INI keeps the previous file", "", "C:\\PDVSEMRET\\",
         "C:\\NADA\\UPDATEPACK\\", "SQLite"},
        {"no PDV.INI", "", "C:\\NADA\\", "", "SQLite"},
        {"both empty", " ", " ", "", "SQLite"},
        {"relative RETAGUARDA_PATH is never resolved", "", "C:\\PDVHOSTIL\\",
         "..\\..\\..\\REZ7\\VELTRA\\UPDATEPACK\\", "SQLite"},
        {"huge RETAGUARDA_PATH", "", "C:\\PDVLONGO\\", "C:\\" + std::string(100000, 'A') + "\\UPDATEPACK\\",
         "SQLite"},
    };
    for (const Caso& caso : casos) {
        // Adds the case's name to a failure message, as all rows share the same two checks.
        SCOPED_TRACE(caso.nome);
        // A marker that is no path: finding it unchanged proves that the function left the
        // argument alone. It is set anew for each row, so one result can't leak into the next.
        std::string servidorIni = "SQLite";
        EXPECT_EQ(TConfiguradorCampos::BuscarCaminhoAtualizacao(caso.veltra, caso.pdv, servidorIni), caso.esperado);
        EXPECT_EQ(servidorIni, caso.servidorIni);
    }
}

TEST_F(ConfiguradorCamposTest, ValidarCampos) {
    struct Caso {
        const char* nome;
        // The braces in the table fill Origem, Banco, CNPJ, PathVeltra and PathPDV in that order,
        // so {0, 1, ...} means SQLite.
        TCamposConfigurador campos;
        std::vector<std::string> mensagens;
        // Defaults let rows that clear no field leave both flags out.
        bool limparVeltra = false, limparPDV = false;
    };
    const std::string pastas = "Informe o caminho do Veltra e ou PDV";
    const std::string cnpjValido = "Informe um CNPJ/CPF válido";
    const std::string local = "Informe um caminho local neste computador";
    // The wrong number 11222333000182 differs from the valid one only in its last digit, so it
    // tests the check digit and not the length. In the two network rows the CNPJ "1" is wrong on
    // purpose: that no CNPJ message is expected shows that the checks stopped early.
    const Caso casos[] = {
        {"back-office folder found", {0, 0, "", "C:\\REZ7\\VELTRA\\", ""}, {}},
        {"typed without the final backslash, in other case", {0, 0, "", "c:\\rez7\\veltra", ""}, {}},
        {"point-of-sale folder naming the back office", {0, 0, "", "", "C:\\SISTEMAS\\PDVORVEK\\"}, {}},
        {"SQLite with a CNPJ", {0, 1, "11222333000181", "C:\\REZ7\\VELTRA\\", ""}, {}},
        {"SQLite with a CPF and no folder", {0, 1, "52998224725", "", ""}, {}},
        {"PG and both folders empty", {0, 0, "", " ", ""}, {pastas}},
        {"PG, both folders empty, a wrong CNPJ", {0, 0, "11222333000182", "", ""}, {pastas, cnpjValido}},
        {"SQLite requires the CNPJ", {0, 1, " ", "", ""}, {"Informe o CNPJ/CPF"}},
        {"SQLite with a wrong CNPJ", {0, 1, "123", "", ""}, {cnpjValido}},
        {"back-office file missing",
         {0, 0, "", "C:\\NADA\\", ""},
         {"Arquivo (C:\\NADA\\PROGRAMS\\SERVIDOR.INI) não encontrado" + std::string(kVerifique)}},
        {"network back-office folder stops at once",
         {0, 1, "1", "\\\\SRV\\VELTRA\\", "C:\\NADA\\"},
         {local},
         true},
        {"network point-of-sale folder after a missing back-office file",
         {0, 0, "1", "C:\\NADA\\", "\\\\SRV\\PDV\\"},
         {"Arquivo (C:\\NADA\\PROGRAMS\\SERVIDOR.INI) não encontrado" + std::string(kVerifique), local},
         false,
         true},
        {"PDV.INI missing",
         {0, 0, "", "", "C:\\NADA"},
         {"Arquivo (C:\\NADA\\DATA\\PDV.INI) não encontrado" + std::string(kVerifique)}},
        {"RETAGUARDA_PATH without SERVIDOR.INI",
         {0, 0, "", "", "C:\\PDVSEMRET\\"},
         {"Arquivo (C:\\NADA\\PROGRAMS\\SERVIDOR.INI) não encontrado no RETAGUARDA_PATH do "
          "C:\\PDVSEMRET\\DATA\\PDV.INI" +
          std::string(kVerifique)}},
        {"no RETAGUARDA_PATH at all",
         {0, 0, "", "", "C:\\PDVVAZIO\\"},
         {"Arquivo (PROGRAMS\\SERVIDOR.INI) não encontrado no RETAGUARDA_PATH do C:\\PDVVAZIO\\DATA\\PDV.INI" +
          std::string(kVerifique)}},
        {"relative RETAGUARDA_PATH",
         {0, 0, "", "", "C:\\PDVHOSTIL\\"},
         {"Arquivo (..\\..\\..\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI) não encontrado no RETAGUARDA_PATH do "
          "C:\\PDVHOSTIL\\DATA\\PDV.INI" +
          std::string(kVerifique)}},
        {"the back-office file found spares the RETAGUARDA_PATH check",
         {0, 0, "", "C:\\REZ7\\VELTRA\\", "C:\\PDVSEMRET\\"},
         {}},
        {"a path with .. is looked up as written, never resolved",
         {0, 0, "", "C:\\NADA\\..\\REZ7\\VELTRA\\", ""},
         {"Arquivo (C:\\NADA\\..\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI) não encontrado" + std::string(kVerifique)}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TValidacaoCampos resultado = TConfiguradorCampos::ValidarCampos(caso.campos);
        // Compares the whole list, so an extra message, a missing one or a changed order fails the
        // case.
        EXPECT_EQ(resultado.Mensagens, caso.mensagens);
        // Both flags are compared in each row, so clearing the wrong field is noticed as well.
        EXPECT_EQ(resultado.LimparPathVeltra, caso.limparVeltra);
        EXPECT_EQ(resultado.LimparPathPDV, caso.limparPDV);
    }
}
