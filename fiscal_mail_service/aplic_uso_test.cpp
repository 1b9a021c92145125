// Tests of TAplicUso: the classification of working folders, the product
// settings readers and the library folders and files, under a private ORVEK_ROOT.
#include "fiscal_mail_service/aplic_uso.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "fiscal_mail_service/embaralhado_fixo_teste.h"
#include "foundation/orvek_util_criptografia.h"
#include "testing/scoped_orvek_root.h"

namespace fs = std::filesystem;
using orvek::testing::ScopedOrvekRoot;

namespace {

// Each test writes settings files into a temporary root, builds a TAplicUso on a working folder
// and compares its getters with what those files ought to give. The constructor does the reading,
// so the files have to be written before the object is built. The table-driven tests open a
// further root inside their loop, which keeps the files of one case away from the next. Paths stay
// in Windows form and are turned into host paths with native() where the file system itself is
// asked.
constexpr const char* kOrvekDllIni = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini";
constexpr const char* kBancoPadrao = "C:\\OrvekSistemas\\OrvekFiscal_DLL\\BD\\Transmissoes.db";

// Scrambles a login value as SERVIDOR.INI stores it, so that a test can write it there and expect
// the plain text back from User() or Password().
std::string C(const std::string& texto) { return TOrvekUtil::Criptografia("C", texto); }

class AplicUsoTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object per test, so each test starts with its own root. In the
    // loops the inner root takes its place for the length of one case.
    ScopedOrvekRoot root;
};

// One row: the folder passed in, at most one settings file, and the expected getter values. An
// empty pastaLib has a second meaning: the test then skips the check that the library folder was
// created on disk.
struct Classificacao {
    const char* name;
    const char* pasta;
    const char* arquivo; // a file written first ("" for none) ...
    const char* conteudo; // ... with these contents
    TAppEmUso tipo;
    const char* banco;
    const char* driver;
    const char* pathSvrIni;
    const char* pathBdDef;
    const char* pastaLib;
};

TEST_F(AplicUsoTest, ClassifiesTheWorkingFolder)
{
    const Classificacao casos[] = {
        {"fiscal library, database on another drive", "C:\\ORVEKSISTEMAS\\Orvek_Update\\", kOrvekDllIni,
         "[BDSQLite]\r\nBanco=D:\\Dados\\Transmissoes.db\r\n", TAppEmUso::tmOrvekDLL, "D:\\Dados\\Transmissoes.db",
         "SQLite", "", "", ""},
        {"fiscal library, file name in lower case", "C:\\ORVEKSISTEMAS\\Orvek_Update\\", kOrvekDllIni,
         "[BDSQLite]\r\nBanco=D:\\Dados\\transmissoes.db\r\n", TAppEmUso::tmOrvekDLL, kBancoPadrao, "SQLite", "",
         "", ""},
        {"fiscal library, other case, no backslash, no settings", "c:\\OrvekSistemas\\Orvek_Update", "", "",
         TAppEmUso::tmOrvekDLL, kBancoPadrao, "SQLite", "", "", ""},
        {"fiscal library, blank database", "C:\\ORVEKSISTEMAS\\ORVEK_UPDATE\\", kOrvekDllIni,
         "[BDSQLite]\r\nBanco=   \r\n", TAppEmUso::tmOrvekDLL, kBancoPadrao, "SQLite", "", "", ""},
        // Only a path the library could write: Windows form on a mapped drive.
        {"fiscal library, database on a share", "C:\\ORVEKSISTEMAS\\Orvek_Update\\", kOrvekDllIni,
         "[BDSQLite]\r\nBanco=\\\\SERVIDOR\\BD\\Transmissoes.db\r\n", TAppEmUso::tmOrvekDLL,
         "\\\\SERVIDOR\\BD\\Transmissoes.db", "SQLite", "", "", ""},
        {"fiscal library, native database path", "C:\\ORVEKSISTEMAS\\Orvek_Update\\", kOrvekDllIni,
         "[BDSQLite]\r\nBanco=/etc/cron.d/Transmissoes.db\r\n", TAppEmUso::tmOrvekDLL, kBancoPadrao, "SQLite", "",
         "", ""},
        {"fiscal library, relative database path", "C:\\ORVEKSISTEMAS\\Orvek_Update\\", kOrvekDllIni,
         "[BDSQLite]\r\nBanco=BD\\Transmissoes.db\r\n", TAppEmUso::tmOrvekDLL, kBancoPadrao, "SQLite", "", "",
         ""},
        {"fiscal library, database path that climbs", "C:\\ORVEKSISTEMAS\\Orvek_Update\\", kOrvekDllIni,
         "[BDSQLite]\r\nBanco=C:\\BD\\..\\..\\Transmissoes.db\r\n", TAppEmUso::tmOrvekDLL, kBancoPadrao, "SQLite",
         "", "", ""},
        {"empty folder is the back-office default", "", "", "", TAppEmUso::tmVeltra, "veltrapgsql", "PG",
         "C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "C:\\REZ7\\VELTRA\\BASE0001\\BD_DEF.DAT",
         "C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB\\"},
        {"checkout wins over back-office", "C:\\Veltra\\orvekcheckout\\", "", "", TAppEmUso::tmCheckout,
         "C:\\ORVEKSISTEMAS\\OrvekCheckout\\BD\\Transmissoes.db", "SQLite", "", "", ""},
        {"no rule matches", "D:\\OUTRO\\", "", "", TAppEmUso::tmVeltra, "", "", "", "", ""},
        // Split at backslashes only: the blank belongs to the component.
        {"back-office folder with a blank", "C:\\REZ7 VELTRA\\PROGRAMS\\", "", "", TAppEmUso::tmVeltra,
         "veltrapgsql", "PG", "C:\\REZ7 VELTRA\\PROGRAMS\\SERVIDOR.INI",
         "C:\\REZ7 VELTRA\\PROGRAMS\\BASE0001\\BD_DEF.DAT", "C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB\\"},
        // Fewer than three components: no base folder, no failure.
        {"back-office folder of two components", "veltra", "", "", TAppEmUso::tmVeltra, "veltrapgsql", "PG",
         "VELTRA\\SERVIDOR.INI", "", "C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB\\"},
        {"point of sale", "C:\\SISTEMAS\\PDVORVEK\\", "", "", TAppEmUso::tmPDVOrvek, "veltrapgsql", "PG",
         "PROGRAMS\\SERVIDOR.INI", "C:\\SISTEMAS\\PDVORVEK\\..\\DATA\\BD_DEF.DAT", "C:\\SISTEMAS\\PDVORVEK\\"},
    };
    for (const Classificacao& caso : casos) {
        SCOPED_TRACE(caso.name);
        ScopedOrvekRoot proprio;
        if (*caso.arquivo)
            proprio.writeFile(caso.arquivo, caso.conteudo);
        TAplicUso aplic(caso.pasta);
        EXPECT_EQ(aplic.AppUso(), caso.tipo);
        EXPECT_EQ(aplic.DadosConexao().Banco(), caso.banco);
        EXPECT_EQ(aplic.DadosConexao().DriverID(), caso.driver);
        EXPECT_EQ(aplic.DadosConexao().PathSVRINI(), caso.pathSvrIni);
        EXPECT_EQ(aplic.DadosConexao().PathBD_DEF(), caso.pathBdDef);
        EXPECT_EQ(aplic.PastaLIB(), caso.pastaLib);
        EXPECT_EQ(aplic.PastaWork(), aplic.PastaDLL());
        EXPECT_EQ(aplic.PastaWork(), aplic.PastaWorkBase());
        if (*caso.pastaLib) {
            EXPECT_TRUE(fs::is_directory(proprio.native(caso.pastaLib)));
        }
    }
}

TEST_F(AplicUsoTest, NormalisesTheFolderAndFindsNoFilesWhereNoRuleMatches)
{
    // Outer blanks, lower case and a missing backslash are combined here to show that normalising
    // does not depend on a rule matching.
    TAplicUso aplic("  d:\\outro  ");
    EXPECT_EQ(aplic.PastaWork(), "D:\\OUTRO\\");
    EXPECT_EQ(aplic.NomeAppLib().Nome, "");
    EXPECT_EQ(aplic.NomeAppWork().Versao, 0);
    EXPECT_EQ(aplic.PastaLibRede(), "");
    // Not even the folder that stands for the drive may appear: an unmatched working folder leaves
    // the disk as it was.
    EXPECT_FALSE(fs::exists(root.native("D:\\")));
}

TEST_F(AplicUsoTest, BackOfficeReadsServerSettingsAndDatabaseDefinition)
{
    // Path ends in a backslash, yet the expected network folder has a single one before ATUALIZA;
    // the point-of-sale test covers a path without it.
    root.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI",
                   "[Servidor]\r\nPath=\\\\SERVIDOR\\VELTRA\\\r\n"
                   "[PGSQL]\r\nServer=db.local\r\nPort=6543\r\nDatabase=loja\r\nUser=" +
                       C("gerente") + "\r\nPassword=" + C("s3nha") +
                       "\r\nDriverID=PG\r\nVersaoVeltraCompativel=v3.1-b\r\n");
    root.writeFile("C:\\REZ7\\VELTRA\\BASE0001\\BD_DEF.DAT", "[GERAL]\r\nVersao_BD=bd 12\r\nVersao_Retaguarda=6.1\r\n");
    TAplicUso aplic("C:\\REZ7\\VELTRA\\PROGRAMS");
    const TConexaoBanco& d = aplic.DadosConexao();
    EXPECT_EQ(d.Host(), "db.local");
    EXPECT_EQ(d.Porta(), 6543);
    EXPECT_EQ(d.Banco(), "loja");
    EXPECT_EQ(d.User(), "gerente");
    EXPECT_EQ(d.Password(), "s3nha");
    // The digits alone are kept, as text: "v3.1-b" becomes "31". Versao_BD is reduced the same way
    // but to a number, so "bd 12" becomes 12.
    EXPECT_EQ(d.VersaoVeltraCompativel(), "31");
    EXPECT_EQ(d.VersaoBD(), 12);
    // This version stays text with its dot, because it is later compared as a whole string.
    EXPECT_EQ(d.versaoRetag(), "6.1");
    EXPECT_EQ(aplic.PastaLibRede(), "\\\\SERVIDOR\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB");
    EXPECT_TRUE(fs::is_directory(root.native("\\\\SERVIDOR\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB")));
    // Both records get their names although neither file exists in this test; the name comes from
    // the folder, not from a search.
    EXPECT_EQ(aplic.NomeAppLib().Nome, "C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB\\ORVEKFISCAL_DLL.DLL");
    EXPECT_EQ(aplic.NomeAppWork().Nome, "C:\\REZ7\\VELTRA\\PROGRAMS\\ORVEKFISCAL_DLL.DLL");
}

TEST_F(AplicUsoTest, HostileServerSettingsGiveDefaultsOrTheirOwnText)
{
    // 65536 characters, enough to show that a long value is returned whole.
    const std::string enorme(1 << 16, 'h');
    // The values fail in different ways. The port does not fit in 32 bits and gives 5432;
    // "Database" without an equals sign is no key and gives the default name; "User=" is a key
    // with an empty value, so "" is kept and no default replaces it.
    root.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI",
                   "[PGSQL]\r\nPort=99999999999\r\nPassword=ZZ n\xe3o \x01 hex\r\nUser=\r\nServer=" + enorme +
                       "\r\nDatabase\r\n[Servidor]\r\nPath=\"\r\n");
    // A UTF-16 file cut in the middle of a character.
    root.writeFile("C:\\REZ7\\VELTRA\\BASE0001\\BD_DEF.DAT", std::string("\xff\xfe[\0G\0E\0R\0A\0L\0]\0\r", 17));
    TAplicUso aplic("C:\\REZ7\\VELTRA\\PROGRAMS\\");
    const TConexaoBanco& d = aplic.DadosConexao();
    EXPECT_EQ(d.Porta(), 5432);
    EXPECT_EQ(d.Host(), enorme);
    EXPECT_EQ(d.Banco(), "veltrapgsql");
    EXPECT_EQ(d.User(), "");
    // The file is 17 bytes: 2 of byte order mark, 14 for the seven characters of [GERAL], and half
    // of a carriage return. The explicit length is needed because the text contains NUL bytes.
    EXPECT_EQ(d.VersaoBD(), 0);
    // A lone quotation mark is ordinary text here and does not open a quoted value.
    EXPECT_EQ(d.PathSVRVeltra(), "\"");
}

TEST_F(AplicUsoTest, ServerFolderOnTheLocalDriveInLowerCaseGetsNoNetworkLib)
{
    const struct {
        const char* servidor;
        const char* rede;
    } casos[] = {
        {"\\\\SERVIDOR\\VELTRA\\", "\\\\SERVIDOR\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB"},
        {"c:\\vd7\\veltra", ""},
        {"C:\\REZ7\\VELTRA\\", "C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB"},
        {"", ""},
    };
    // Two rows name folders on C: and differ in outcome: the lower-case one gives "", the
    // upper-case one gets its LIB folder.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.servidor);
        ScopedOrvekRoot proprio;
        // The row with no server writes no SERVIDOR.INI, so it covers the missing file and not a
        // Path key with an empty value.
        if (*caso.servidor)
            proprio.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI",
                              std::string("[Servidor]\r\nPath=") + caso.servidor + "\r\n");
        TAplicUso aplic("C:\\REZ7\\VELTRA\\PROGRAMS\\");
        EXPECT_EQ(aplic.PastaLibRede(), caso.rede);
    }
}

TEST_F(AplicUsoTest, LegacyPasswordOnlyForTheExactRelease)
{
    // The version in BD_DEF.DAT can replace the password read from SERVIDOR.INI. The comparison
    // minds case: 5.02e replaces it, 5.02E leaves the stored one.
    const struct {
        const char* bdDef;
        const char* senha;
        const char* retag;
    } casos[] = {
        {"[GERAL]\r\nVersao_BD=7\r\nVersao_Retaguarda=5.02e\r\n", "teste-senha-legada", "5.02e"},
        {"[GERAL]\r\nVersao_BD=7\r\nVersao_Retaguarda=5.02E\r\n", "s3nha", "5.02E"},
        // No digits in Versao_BD ends the reader before Versao_Retaguarda.
        {"[GERAL]\r\nVersao_BD=ab\r\nVersao_Retaguarda=5.02e\r\n", "s3nha", ""},
        // Digits that overflow end it too, instead of wrapping.
        {"[GERAL]\r\nVersao_BD=99999999999999999999\r\nVersao_Retaguarda=5.02e\r\n", "s3nha", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.bdDef);
        ScopedOrvekRoot proprio;
        proprio.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "[PGSQL]\r\nPassword=" + C("s3nha") + "\r\n");
        proprio.writeFile("C:\\REZ7\\VELTRA\\BASE0001\\BD_DEF.DAT", caso.bdDef);
        TAplicUso aplic("C:\\REZ7\\VELTRA\\PROGRAMS\\");
        EXPECT_EQ(aplic.DadosConexao().Password(), caso.senha);
        // An empty version in the last two rows shows that the reader stopped before that key, and
        // did not merely read it and find no match.
        EXPECT_EQ(aplic.DadosConexao().versaoRetag(), caso.retag);
    }
}

TEST_F(AplicUsoTest, AServerLoginScrambledUnderAnotherKeyIsHeldEmptyWithItsReason)
{
    const std::string servidorIni = "[PGSQL]\r\nUser=" + EmbaralhadoFixo("gerente") +
                                    "\r\nPassword=" + EmbaralhadoFixo("s3nha") + "\r\n";
    const std::string onde = "\"C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI\": [PGSQL] ";
    const struct {
        const char* name;
        const char* pasta;
        const char* bdDef; // BD_DEF.DAT of the back-office ("" for none)
        std::vector<std::string> chaves; // the keys named, in this order
        const char* user;
    } casos[] = {
        {"back-office", "C:\\REZ7\\VELTRA\\PROGRAMS\\", "", {"User", "Password"}, ""},
        // The legacy release's password replaces SERVIDOR.INI's.
        {"back-office of the legacy release", "C:\\REZ7\\VELTRA\\PROGRAMS\\",
         "[GERAL]\r\nVersao_BD=7\r\nVersao_Retaguarda=5.02e\r\n", {"User"}, ""},
        // The user comes from mertech.ini as stored; only the password is restored.
        {"point of sale", "C:\\SISTEMAS\\PDVORVEK\\", "", {"Password"}, "caixa"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        ScopedOrvekRoot proprio;
        proprio.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", servidorIni);
        if (*caso.bdDef)
            proprio.writeFile("C:\\REZ7\\VELTRA\\BASE0001\\BD_DEF.DAT", caso.bdDef);
        proprio.writeFile("C:\\SISTEMAS\\PDVORVEK\\mertech.ini", "[PGSQL]\r\nUser=caixa\r\n");
        proprio.writeFile("C:\\SISTEMAS\\Data\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=C:\\REZ7\\VELTRA\r\n");
        EXPECT_TRUE(TAplicUso(caso.pasta).ErrosRestauracao().empty());

        proprio.setAnotherScramblerKey();
        TAplicUso aplic(caso.pasta);
        const std::vector<std::string> erros = aplic.ErrosRestauracao();
        ASSERT_EQ(erros.size(), caso.chaves.size());
        for (size_t i = 0; i < erros.size(); ++i) {
            EXPECT_EQ(erros[i].rfind(onde + caso.chaves[i] + " não restaura um texto legível: a chave ", 0), 0u)
                << erros[i];
            EXPECT_NE(erros[i].find("não confere"), std::string::npos) << erros[i];
        }
        EXPECT_EQ(aplic.DadosConexao().User(), caso.user);
        EXPECT_NE(aplic.DadosConexao().Password(), "s3nha");
        if (caso.chaves.back() == "Password") {
            EXPECT_EQ(aplic.DadosConexao().Password(), "");
        }
    }
}

TEST_F(AplicUsoTest, PointOfSaleReadsMertechAndTheBackOfficeItPointsTo)
{
    // This file has neither Password nor DriverID. The password has to come from the back-office
    // settings, which are found through PDV.INI.
    root.writeFile("C:\\SISTEMAS\\PDVORVEK\\mertech.ini",
                   "[PGSQL]\r\nServer=10.0.0.5\r\nDatabase=pdv\r\nPort=5433\r\nUser=caixa\r\n");
    // The path is written in lower case without a closing backslash; it is expected back in upper
    // case.
    root.writeFile("C:\\SISTEMAS\\Data\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=\\\\srv\\veltra\r\n");
    // Server is present here to prove that the back-office file supplies the password and
    // compatible version without overwriting the host from mertech.ini.
    root.writeFile("\\\\SRV\\VELTRA\\PROGRAMS\\SERVIDOR.INI",
                   "[PGSQL]\r\nPassword=" + C("pdv-senha") + "\r\nServer=ignorado\r\nVersaoVeltraCompativel=9\r\n");
    TAplicUso aplic("C:\\SISTEMAS\\PDVORVEK");
    const TConexaoBanco& d = aplic.DadosConexao();
    EXPECT_EQ(aplic.AppUso(), TAppEmUso::tmPDVOrvek);
    EXPECT_EQ(d.Host(), "10.0.0.5"); // the point of sale's own server, not the back-office one
    EXPECT_EQ(d.Banco(), "pdv");
    EXPECT_EQ(d.Porta(), 5433);
    EXPECT_EQ(d.User(), "caixa"); // as stored, not restored
    EXPECT_EQ(d.DriverID(), "PG");
    EXPECT_EQ(d.PathSVRVeltra(), "\\\\SRV\\VELTRA");
    EXPECT_EQ(d.PathSVRINI(), "\\\\SRV\\VELTRA\\PROGRAMS\\SERVIDOR.INI");
    EXPECT_EQ(d.Password(), "pdv-senha");
    EXPECT_EQ(d.VersaoVeltraCompativel(), "9");
    EXPECT_EQ(aplic.PastaLibRede(), "\\\\SRV\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB");
}

TEST_F(AplicUsoTest, HostileBackOfficePathCreatesNothingOutsideTheDrive)
{
    // mertech.ini is not written in this test, so the working folder has to be made explicitly.
    fs::create_directories(root.native("C:\\SISTEMAS\\PDVORVEK"));
    root.writeFile("C:\\SISTEMAS\\Data\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=C:\\..\\..\\fuga\r\n");
    TAplicUso aplic("C:\\SISTEMAS\\PDVORVEK\\");
    // The text keeps its ".." parts. The limit is applied when the path is mapped to the file
    // system, so both the string and the disk are checked.
    EXPECT_EQ(aplic.PastaLibRede(), "C:\\..\\..\\FUGA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB");
    // The first ".." would leave the drive for the root and the second would leave the root, so
    // both places are looked at.
    EXPECT_FALSE(fs::exists(root.root().parent_path() / "FUGA"));
    EXPECT_FALSE(fs::exists(root.root() / "FUGA"));
}

TEST_F(AplicUsoTest, LibraryFileVersionsAndFilesWithoutVersionInformation)
{
    const fs::path trabalho = root.native("C:\\REZ7\\VELTRA\\PROGRAMS\\ORVEKFISCAL_DLL.DLL");
    fs::create_directories(trabalho.parent_path());
    // The test program carries the kit's version resource: its fourth line is
    // "3.0.0.1", whose digits are 3001.
    fs::copy_file(fs::read_symlink("/proc/self/exe"), trabalho);
    // These 14 bytes carry no version resource: the version stays 0 while size and date are still
    // filled in.
    root.writeFile("C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB\\ORVEKFISCAL_DLL.DLL", "MZ sem recurso");
    TAplicUso aplic("C:\\REZ7\\VELTRA\\PROGRAMS\\");
    EXPECT_EQ(aplic.NomeAppWork().Versao, 3001);
    EXPECT_EQ(aplic.NomeAppWork().Tamanho, static_cast<double>(fs::file_size(trabalho)));
    EXPECT_EQ(aplic.NomeAppLib().Versao, 0);
    EXPECT_EQ(aplic.NomeAppLib().Tamanho, 14.0);
    EXPECT_GT(aplic.NomeAppLib().DataCriacao, 0.0);
}

TEST_F(AplicUsoTest, InsideTheLibraryFolderNothingIsCreatedOrExamined)
{
    // A working folder that is itself the library folder still gets the PastaLIB text, but the
    // step that creates folders is skipped.
    TAplicUso aplic("C:\\REZ7\\VELTRA\\ORVEKFISCAL_DLL\\");
    EXPECT_EQ(aplic.PastaLIB(), "C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB\\");
    EXPECT_FALSE(fs::exists(root.native("C:\\REZ7\\VELTRA\\ATUALIZA")));
    EXPECT_EQ(aplic.NomeAppLib().Tamanho, 0.0);
}

} // namespace
