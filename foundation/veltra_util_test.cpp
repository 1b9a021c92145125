// Tests of the back-office installation helpers.
#include "foundation/veltra_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/erro_conversao.h"
#include "foundation/orvek_util_criptografia.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::readFile;
using orvek::testing::ScopedOrvekRoot;

// Runs the static helpers of TVeltraUtil against files and settings that each test sets up itself.
// The tests that read files create a ScopedOrvekRoot, write Windows-form paths through it and let
// the helper find them there, while the helpers that only build text run from tables without a
// root. Failures are judged by what the caller gets: an exception, its text, a false result with
// an error file, or a record left as it was. Steps inside a test depend on their order, because a
// later write replaces the file or setting that an earlier step used.
TEST(VeltraUtilTest, PastaServerReadsTheFixedServerSettings)
{
    ScopedOrvekRoot root;
    // No file: the empty Path with its backslash.
    EXPECT_EQ(TVeltraUtil::PastaServer("C:\\REZ7\\VELTRA\\", TAppEmUso::tmVeltra), "\\");
    // This value has no final backslash, so one is appended; the later write ends in one already
    // and must give the same folder, not a doubled separator.
    root.writeFile(TVeltraUtil::kServidorIni, "[Servidor]\r\nPath=D:\\SRV\r\n");
    EXPECT_EQ(TVeltraUtil::PastaServer("C:\\REZ7\\VELTRA\\", TAppEmUso::tmVeltra), "D:\\SRV\\");
    // The base folder is not consulted.
    EXPECT_EQ(TVeltraUtil::PastaServer("X:\\OUTRO\\", TAppEmUso::tmVeltra), "D:\\SRV\\");
    root.writeFile(TVeltraUtil::kServidorIni, "[Servidor]\r\nPath=D:\\SRV\\\r\n");
    EXPECT_EQ(TVeltraUtil::PastaServer("", TAppEmUso::tmVeltra), "D:\\SRV\\");
    // The settings file still exists here, so the empty result comes from the application value
    // alone, and unlike the missing-file case it has no backslash.
    EXPECT_EQ(TVeltraUtil::PastaServer("C:\\REZ7\\VELTRA\\", TAppEmUso::tmPDVOrvek), "");
}

TEST(VeltraUtilTest, RetornarNomeCadFilNamesTheBranchFile)
{
    struct Caso {
        const char* nome;
        TAppEmUso app;
        const char* filial;
        const char* esperado;
    } casos[] = {
        {"back office, branch 1", TAppEmUso::tmVeltra, "1", "C:\\REZ7\\VELTRA\\Data0001\\Cadfil01.Cfg"},
        {"point of sale", TAppEmUso::tmPDVOrvek, "07", "C:\\SISTEMAS\\PDVORVEKData\\Cadfil07.Cfg"},
        {"other product, no folder", TAppEmUso::tmCheckout, "12", "\\Cadfil12.Cfg"},
        {"three digits stay", TAppEmUso::tmVeltra, "123", "C:\\REZ7\\VELTRA\\Data0001\\Cadfil123.Cfg"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TVeltraUtil::RetornarNomeCadFil(c.app, c.filial), c.esperado);
    }
    // A number far too long for an integer type must end in the same EConvertError as one that is
    // only just out of range.
    const std::string milDigitos(1000, '9');
    // Eleven nines exceed 32 bits and twenty exceed 64 bits in either sign. The long text goes in
    // through c_str() because a braced list needs a single element type, here const char*;
    // milDigitos outlives the loop, so the pointer stays valid.
    for (const std::string ruim : {"", "abc", "1a", "1.5", "99999999999", "99999999999999999999",
                                   "-99999999999999999999", milDigitos.c_str()}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(TVeltraUtil::RetornarNomeCadFil(TAppEmUso::tmVeltra, ruim), EConvertError);
    }
}

TEST(VeltraUtilTest, PegarValoresCadFilFillsOneFieldPerLine)
{
    ScopedOrvekRoot root;
    // The line ends are mixed on purpose: the second line ends in a bare LF, and no CR may remain
    // in the fields around it.
    root.writeFile("C:\\REZ7\\VELTRA\\Data0001\\Cadfil01.Cfg", "1\r\n4.00\nS\r\n");
    const TTipoInfoCFG tres = TVeltraUtil::PegarValoresCadFil("C:\\REZ7\\VELTRA\\Data0001\\Cadfil01.Cfg");
    EXPECT_EQ(tres.tmNFe_Ambiente, "1");
    EXPECT_EQ(tres.tmNFe_LayOutNFe, "4.00");
    EXPECT_EQ(tres.tmNFe_GerarFaturaNFe, "S");
    // Three lines fill three fields; the later ones, down to the last, must be empty rather than
    // raise.
    EXPECT_EQ(tres.tmNFe_Certificado, "");
    EXPECT_EQ(tres.tmNFCe_TipoImpressaoDanfe, "");

    // 41 lines, the ANSI code page: line 39 is the last field, 40 and 41 are ignored.
    std::string texto;
    for (int i = 1; i <= 41; ++i)
        texto += (i == 10 ? std::string("senh\xE1") : "L" + std::to_string(i)) + "\r\n";
    root.writeFile("C:\\CFG\\Cadfil02.Cfg", texto);
    const TTipoInfoCFG todas = TVeltraUtil::PegarValoresCadFil("C:\\CFG\\Cadfil02.Cfg");
    EXPECT_EQ(todas.tmNFe_ProxySenha, "senhá");
    EXPECT_EQ(todas.tmLinha32, "L32");
    EXPECT_EQ(todas.tmNFCe_TipoImpressaoDanfe, "L39");

    // The exception is caught by hand because the whole text is compared, including the file name
    // and the suffix added for this reader.
    try {
        TVeltraUtil::PegarValoresCadFil("C:\\CFG\\Cadfil09.Cfg");
        FAIL() << "a missing file must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Arquivo C:\\CFG\\Cadfil09.Cfg Não Encontrado Lendo CADFILxx.CFG");
    }
}

// Googletest builds a new fixture for each test, so every version test starts with its own root
// and no error file from the test before. Definicao sets the installed version, and ErroGravado
// reads back what a failed check wrote.
class VeltraVersaoBancoTest : public ::testing::Test {
protected:
    // Replaces the whole definition file, so one test can step through several versions.
    void Definicao(const std::string& pVersao)
    {
        root.writeFile("C:\\REZ7\\VELTRA\\Base0001\\BD_DEF.dat", "[GERAL]\r\nVersao_BD=" + pVersao + "\r\n");
    }
    std::string ErroGravado() const { return readFile(root.native("C:\\LOGS\\ErroValidacaoBanco.txt")); }

    ScopedOrvekRoot root;
    // Runs after root is constructed, and creates the log folder before a failing check has to
    // write there.
    void SetUp() override { fs::create_directories(root.native("C:\\LOGS")); }
};

TEST_F(VeltraVersaoBancoTest, ComparesTheDigitsAsTexts)
{
    // Reduced to digits, "2.5" is "25" and "2.4.9" is "249". As texts "25" is the greater because
    // '5' follows '4' in the second place; compared as numbers, 25 would be below 249 and the
    // check would fail.
    Definicao("2.5");
    EXPECT_TRUE(TVeltraUtil::ValidarVersaoBancoVeltra("C:\\REZ7\\VELTRA", "2.4.9", "C:\\LOGS\\"));
    EXPECT_FALSE(fs::exists(root.native("C:\\LOGS\\ErroValidacaoBanco.txt")));

    // "1010" sorts before "109" although 1.0.10 is the newer version.
    Definicao("1.0.10");
    // The final "/" is dropped just like a backslash, so the error file lands in the same place
    // for all the spellings of the log folder used here.
    EXPECT_FALSE(TVeltraUtil::ValidarVersaoBancoVeltra("C:\\REZ7\\VELTRA", "1.0.9", "C:\\LOGS/"));
    // The message shows both versions as they were given, with their points, not the digits that
    // were compared.
    EXPECT_EQ(ErroGravado(),
              "Banco Veltra Informado é Incompatível. Versão Informada : 1.0.10 Versão Mínima : 1.0.9\r\n");

    // A passing check writes nothing: the older file stays.
    Definicao("1.0.9");
    // Equal versions pass, as the rule is "not less than".
    EXPECT_TRUE(TVeltraUtil::ValidarVersaoBancoVeltra("C:\\REZ7\\VELTRA", "1.0.9", "C:\\LOGS"));
    EXPECT_NE(ErroGravado(), "");
}

TEST_F(VeltraVersaoBancoTest, AMissingOrEmptyBaseWritesBothLines)
{
    EXPECT_FALSE(TVeltraUtil::ValidarVersaoBancoVeltra("C:\\NAO\\EXISTE", "1", "C:\\LOGS"));
    EXPECT_EQ(ErroGravado(), "Validação de Banco Veltra, Arquivo ou Pasta Padrão não encontrada.\r\n"
                             "Informação de Pasta Base NÃO \"\\Base0001\\BD_DEF.dat\" Encontrada.\r\n");

    // The exact comparison below also proves that the file is replaced: the two lines of the
    // previous call must be gone.
    EXPECT_FALSE(TVeltraUtil::ValidarVersaoBancoVeltra("", "1", "C:\\LOGS"));
    EXPECT_EQ(ErroGravado(), "Validação de Banco Veltra, Informação de Pasta Padrão não informada.\r\n"
                             "Informação de Pasta Base NÃO \"\\Base0001\\BD_DEF.dat\" Encontrada.\r\n");

    // The folder is there, the definition file is not.
    fs::create_directories(root.native("C:\\REZ7\\VELTRA"));
    TLogErros erros;
    // Here only the file is absent, yet it gives the same false result with a single entry, since
    // folder and file share one message.
    EXPECT_FALSE(TVeltraUtil::ValidarPastaBase(erros, "C:\\REZ7\\VELTRA", "C:\\REZ7\\VELTRA\\Base0001\\BD_DEF.dat"));
    EXPECT_EQ(erros.Count(), 1);
}

TEST(VeltraUtilTest, ValidarConexaoVeltraReadsThePostgreSQLSection)
{
    ScopedOrvekRoot root;
    TConexaoBanco conexao;
    // Values set beforehand reveal unwanted writes: the host must survive the failed calls, and
    // the driver must survive the successful ones too.
    conexao.SetHost("antes");
    conexao.SetDriverID("PG");
    EXPECT_FALSE(TVeltraUtil::ValidarConexaoVeltra(conexao, ""));
    EXPECT_FALSE(TVeltraUtil::ValidarConexaoVeltra(conexao, "C:\\REZ7\\VELTRA"));
    EXPECT_EQ(conexao.Host(), "antes");

    // User and password are stored scrambled because the helper restores them on reading. There is
    // no Port key, which is what makes the default 5432 appear below.
    root.writeFile("C:\\REZ7\\VELTRA\\Programs\\Servidor.ini",
                   "[PGSQL]\r\nServer=db.local\r\nDatabase=veltra\r\nUser=" + TOrvekUtil::Criptografia("C", "usu") +
                       "\r\nPassword=" + TOrvekUtil::Criptografia("C", "s3nha") + "\r\n");
    ASSERT_TRUE(TVeltraUtil::ValidarConexaoVeltra(conexao, "C:\\REZ7\\VELTRA"));
    EXPECT_EQ(conexao.Host(), "db.local");
    EXPECT_EQ(conexao.Banco(), "veltra");
    EXPECT_EQ(conexao.User(), "usu");
    EXPECT_EQ(conexao.Password(), "s3nha");
    EXPECT_EQ(conexao.Porta(), 5432);
    EXPECT_EQ(conexao.DriverID(), "PG");

    // This file has only a port. The call still succeeds, and the missing Server key overwrites
    // the earlier "db.local" with empty text instead of keeping it.
    root.writeFile("C:\\REZ7\\VELTRA\\Programs\\Servidor.ini", "[PGSQL]\r\nPort=5433\r\n");
    ASSERT_TRUE(TVeltraUtil::ValidarConexaoVeltra(conexao, "C:\\REZ7\\VELTRA"));
    EXPECT_EQ(conexao.Host(), "");
    EXPECT_EQ(conexao.Porta(), 5433);
}

TEST(VeltraUtilTest, PastaVeltraTextoNFBuildsTheFolderText)
{
    // The day takes no part in the folder name: 15 March 2024 gives "2024-03", with the month
    // padded to two digits.
    const auto marco = *orvek::platform::encodeDateTime({2024, 3, 15});
    struct Caso {
        const char* nome;
        const char* base;
        int32_t filial;
        TDocFiscal doc;
        TNaturezaNota situacao;
        const char* serie;
        const char* esperado;
    } casos[] = {
        {"NFe authorised", "C:\\REZ7\\VELTRA", 1, TDocFiscal::NFe, TNaturezaNota::tmAutorizada, "1",
         "C:\\REZ7\\VELTRA\\Texto\\0001_01_NFe_Autorizada\\2024-03\\Serie_1\\"},
        {"MDFe has no 0001_", "C:\\REZ7\\VELTRA\\", 1, TDocFiscal::MDFe, TNaturezaNota::tmEncerrado, "1",
         "C:\\REZ7\\VELTRA\\Texto\\01_MDFe_Encerrado\\2024-03\\Serie_1\\"},
        {"trimmed base, two-digit branch", "  D:\\V ", 12, TDocFiscal::CTe57, TNaturezaNota::tmPrevisualizar, "3",
         "D:\\V\\Texto\\0001_12_CTe57_Previsualizar\\2024-03\\Serie_3\\"},
        {"empty base", "", 2, TDocFiscal::NFCe, TNaturezaNota::tmCancelada, "10",
         "Texto\\0001_02_NFCe_Cancelada\\2024-03\\Serie_10\\"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A base with or without its final backslash gives one separator, and an empty base starts
        // directly at "Texto" with no leading backslash.
        EXPECT_EQ(TVeltraUtil::PastaVeltraTextoNF(c.base, c.filial, c.doc, c.situacao, marco, c.serie), c.esperado);
    }
}

TEST(VeltraUtilTest, LinkBoletoUsesTheConfiguredBankHosts)
{
    ScopedOrvekRoot root;
    root.setDeploy("Boleto", "HostSicoob", "sicoob.example");
    root.setDeploy("Boleto", "HostTitulo", "titulo.example");
    // Bank 756 has a fixed page, so account 0 and an empty number do not matter.
    EXPECT_EQ(TVeltraUtil::LinkBoleto(756, 0, ""), "https://sicoob.example/web/sicoob/segunda-via-boleto");
    // The host is configured, so the empty result is due to the missing number.
    EXPECT_EQ(TVeltraUtil::LinkBoleto(21, 123, ""), "");
    EXPECT_EQ(TVeltraUtil::LinkBoleto(21, 123, "12-34-5"),
              "https://titulo.example/netib/TituloDetalhado?conta=123&nossoNr=12345");
    // Whatever else the number holds cannot add a parameter to the address.
    EXPECT_EQ(TVeltraUtil::LinkBoleto(1, 7, "9&x=1"),
              "https://titulo.example/netib/TituloDetalhado?conta=7&nossoNr=9%26x%3D1");

    // An empty host counts as missing and raises, instead of giving an address without a host.
    root.setDeploy("Boleto", "HostTitulo", "");
    try {
        TVeltraUtil::LinkBoleto(1, 7, "9");
        FAIL() << "a missing host must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("HostTitulo"), std::string::npos) << e.what();
    }
    // The setting takes a bare host name, as the helper adds the scheme and the page itself; a
    // full address is refused.
    root.setDeploy("Boleto", "HostSicoob", "https://sicoob.example/x");
    EXPECT_THROW(TVeltraUtil::LinkBoleto(756, 0, ""), std::runtime_error);
    // The refusal names the setting, never a user or password written into it.
    root.setDeploy("Boleto", "HostSicoob", "cobranca:segredo-boleto@sicoob.example");
    try {
        TVeltraUtil::LinkBoleto(756, 0, "");
        FAIL() << "a host with user information must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("HostSicoob"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("segredo-boleto"), std::string::npos) << e.what();
    }
}

} // namespace
