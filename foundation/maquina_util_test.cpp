// Tests of TMaquinaUtil / TMaquinaDados: the station record and its readers.
#include "foundation/maquina_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>

#include "testing/scoped_orvek_root.h"

namespace {

// Readers that count their calls and answer what the test says.
class MaquinaUtilTest : public ::testing::Test {
protected:
    // Drops any record left by an earlier test before installing the counting readers, since an
    // existing record would never call them for the stable values.
    void SetUp() override
    {
        TMaquinaUtil::FreeMaquina();
        TMaquinaUtil::TLeitores leitores;
        leitores.NomeComputador = [this] { ++m_leituras; return std::string("CAIXA01"); };
        leitores.Dominio = [this] { ++m_leituras; return std::string("LOJA"); };
        leitores.Usuario = [this] { ++m_leituras; return std::string("operador"); };
        leitores.SerialHD = [this] { ++m_leituras; return std::string("0A1B2C3D"); };
        leitores.WindowsVersao = [this] { ++m_leituras; return std::string("Debian - 12 - 6.1"); };
        // Answers the addresses in turn and wraps around: calls 1, 2 and 3 give m_ips[0], m_ips[1]
        // and m_ips[0]. It leaves m_leituras alone, so that counter covers the five stable values
        // only.
        leitores.IPLocal = [this] { return m_ips.empty() ? std::string() : m_ips[m_ipAtual++ % m_ips.size()]; };
        m_anteriores = TMaquinaUtil::DefinirLeitores(std::move(leitores));
    }
    void TearDown() override
    {
        // The installed readers capture this fixture, so they must be gone before it is destroyed.
        // The record they filled is dropped next, so no later test sees its values.
        TMaquinaUtil::DefinirLeitores(std::move(m_anteriores));
        TMaquinaUtil::FreeMaquina();
    }

    // A reader a test leaves unset is the real one, which keeps the disk serial
    // under ORVEK_ROOT.
    orvek::testing::ScopedOrvekRoot m_root;
    int m_leituras = 0;
    std::vector<std::string> m_ips{"192.168.0.10", ""};
    std::size_t m_ipAtual = 0;
    TMaquinaUtil::TLeitores m_anteriores;
};

// Both references name one object, so the first address has to be checked before the second call
// overwrites it.
TEST_F(MaquinaUtilTest, StableValuesAreReadOnceAndTheAddressAtEveryCall)
{
    TMaquinaDados& primeiro = TMaquinaUtil::Dados();
    EXPECT_EQ(primeiro.Estacao, "CAIXA01");
    EXPECT_EQ(primeiro.SerialHD, "0A1B2C3D");
    EXPECT_EQ(primeiro.Iplocal, "192.168.0.10");
    EXPECT_EQ(m_leituras, 5);

    // An address that no longer resolves reads as empty; the next call tries again.
    TMaquinaDados& segundo = TMaquinaUtil::Dados();
    EXPECT_EQ(&segundo, &primeiro);
    EXPECT_EQ(segundo.Iplocal, "");
    // Third call: index 2 % 2 is 0, which brings the first address back.
    EXPECT_EQ(TMaquinaUtil::Dados().Iplocal, "192.168.0.10");
    EXPECT_EQ(m_leituras, 5);

    TMaquinaUtil::FreeMaquina();
    TMaquinaUtil::Dados();
    // Five reads for the first record and five for the second.
    EXPECT_EQ(m_leituras, 10) << "a new record reads all values again";
}

TEST_F(MaquinaUtilTest, StationLinesInOrder)
{
    TMaquinaDados& dados = TMaquinaUtil::Dados();
    const std::vector<std::string> esperadas = {"Estação: CAIXA01",       "Domínio: LOJA",
                                                "Usuário: operador",      "Iplocal: 192.168.0.10",
                                                "SerialHD: 0A1B2C3D",     "WinVersao: Debian - 12 - 6.1"};
    // Starts with an entry of its own, to show that the lines are appended and the existing
    // content is kept.
    std::vector<std::string> lista = {"antes"};
    dados.AddDadosList(lista);
    EXPECT_EQ(lista.front(), "antes");
    EXPECT_EQ(std::vector<std::string>(lista.begin() + 1, lista.end()), esperadas);

    EXPECT_EQ(dados.ToStringList(), esperadas);
    EXPECT_EQ(dados.ToStringList(), esperadas) << "a second read is rebuilt, not doubled";
}

TEST_F(MaquinaUtilTest, ReaderThatThrowsGivesAnEmptyValue)
{
    TMaquinaUtil::TLeitores leitores;
    leitores.Usuario = []() -> std::string { throw std::runtime_error("sem usuário"); };
    leitores.IPLocal = [] { return std::string("10.0.0.1"); };
    // SetUp left no record, so the Dados call below has to run the throwing reader. The four
    // readers left unset are the real ones.
    auto anteriores = TMaquinaUtil::DefinirLeitores(std::move(leitores));
    EXPECT_EQ(TMaquinaUtil::Dados().Usuario, "");
    // Puts the fixture's readers back; TearDown then restores the ones from before the fixture.
    TMaquinaUtil::DefinirLeitores(std::move(anteriores));
}

// The real readers, on this computer.
TEST(MaquinaUtilLeitoresTest, DiskSerialIsStableAndCanBeFixedByTheDeployment)
{
    orvek::testing::ScopedOrvekRoot root;
    const std::string serial = TMaquinaUtil::GetSerialHD();
    EXPECT_TRUE(std::regex_match(serial, std::regex("[0-9A-F]{8}"))) << serial;
    // The same root must give the same serial at each read.
    EXPECT_EQ(TMaquinaUtil::GetSerialHD(), serial);

    root.setDeploy("Seguranca", "SerialHD", " 1a2b3c4d ");
    EXPECT_EQ(TMaquinaUtil::GetSerialHD(), "1A2B3C4D");
    root.setDeploy("Seguranca", "SerialHD", "");
    EXPECT_EQ(TMaquinaUtil::GetSerialHD(), serial);

    // The override keys the station everywhere: anything else is refused by name.
    for (const std::string& ruim : std::vector<std::string>{"1A2B3C4", "1A2B3C4D5", "1A2B3C4G", "1A2B 3C4D", "../../x",
                                                           std::string(5000, 'A')}) {
        // Shortened, so the 5000-letter value does not flood the trace.
        SCOPED_TRACE(ruim.substr(0, 20));
        root.setDeploy("Seguranca", "SerialHD", ruim);
        try {
            (void)TMaquinaUtil::GetSerialHD();
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // values are still tried.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            const std::string texto = e.what();
            // The message must name the file, the section and the key together, so whoever set the
            // value can find it.
            EXPECT_NE(texto.find("Orvek_Deploy.ini\": [Seguranca] SerialHD"), std::string::npos) << texto.substr(0, 200);
        }
    }
}

TEST(MaquinaUtilLeitoresTest, NameDomainAndVersionForms)
{
    const std::string nome = TMaquinaUtil::GetNomeComputador();
    EXPECT_FALSE(nome.empty());
    EXPECT_LE(nome.size(), 15u);
    EXPECT_EQ(nome.find_first_of("abcdefghijklmnopqrstuvwxyz."), std::string::npos) << nome;

    const char* antes = std::getenv("USERDOMAIN");
    // Copied, because the pointer from getenv may become invalid once setenv or unsetenv changes
    // the variable.
    const std::string guardado = antes ? antes : "";
    ::setenv("USERDOMAIN", "  ORVEK  ", 1);
    EXPECT_EQ(TMaquinaUtil::GetDominio(), "ORVEK");
    ::unsetenv("USERDOMAIN");
    EXPECT_EQ(TMaquinaUtil::GetDominio(), nome) << "a local account's domain is its computer";
    // If the variable was absent at the start, the unsetenv above already left it that way.
    if (antes)
        ::setenv("USERDOMAIN", guardado.c_str(), 1);

    const std::string versao = TMaquinaUtil::GetWindowsVersao();
    // The pattern allows empty parts but requires both separators.
    EXPECT_TRUE(std::regex_match(versao, std::regex(".* - .* - .*"))) << versao;
    EXPECT_EQ(TMaquinaUtil::GetNetStation(1), "(n/a)");
    EXPECT_FALSE(TMaquinaUtil::GetUserWindows().empty());
}

} // namespace
