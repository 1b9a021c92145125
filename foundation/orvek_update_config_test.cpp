// Tests of the settings singleton and its file.
#include "foundation/orvek_update_config.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "foundation/orvek_util_criptografia.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::readFile;

// Exercises the settings singleton against an INI file under a temporary root: defaults, limits,
// kept values, the scrambled CNPJ, write errors and folder discovery. Because the object outlives
// a single call, tests choose between a fresh object, which shows what the file alone gives, and a
// second LerIni on the same object, which shows what memory contributes. File contents are checked
// with separate readers, so a wrong value in memory cannot hide a wrong value on disk.
constexpr const char* kIni = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.ini";

class OrvekUpdateConfigTest : public ::testing::Test {
protected:
    // Runs before m_root is destroyed, so no settings object passes from one test to the next.
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }
    fs::path ini() const { return m_root.native(kIni); }
    // Tells an absent key (nullopt) from an empty one (""), a difference the failure counters
    // depend on.
    std::optional<std::string> key(const char* section, const char* name) const
    {
        return orvek::platform::iniReadValue(ini(), section, name);
    }
    // Drops the held state and loads the file again. References from an earlier call are invalid
    // afterwards.
    TOrvek_UpdateConfig& fresh()
    {
        TOrvek_UpdateConfig::ReleaseInstance();
        return TOrvek_UpdateConfig::GetInstance();
    }
    orvek::testing::ScopedOrvekRoot m_root;
};

TEST_F(OrvekUpdateConfigTest, NoFileWritesTheDefaults)
{
    TOrvek_UpdateConfig& c = fresh();
    EXPECT_EQ(c.Tempo(), 30);
    // The failure counters are missing because zero removes their keys. Data shows 30/12/1899, the
    // date that stands for day 0.
    EXPECT_EQ(readFile(ini()), "[Tempo]\r\nMinutos=30\r\n"
                               "[Pasta]\r\nVeltra=\r\nPDVORVEK=\r\n"
                               "[Estacao]\r\nData=30/12/1899\r\n"
                               "[Geral]\r\nOrigem=0\r\nBanco=0\r\nCNPJ=\r\n");
    EXPECT_EQ(c.DtEstacao(), 0.0);
    EXPECT_EQ(&c, &TOrvek_UpdateConfig::GetInstance());
}

TEST_F(OrvekUpdateConfigTest, ClampsMinutes)
{
    // Covers both limits, values on them and inside them, and text that is no number. "abc" and ""
    // take the default 30, while " 60 " is read as 60 despite its blanks.
    struct Row {
        const char* stored;
        int32_t tempo;
    } rows[] = {{"5", 30}, {"2000", 1440}, {"1440", 1440}, {"30", 30}, {"45", 45}, {"abc", 30}, {"", 30}, {" 60 ", 60}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        m_root.writeFile(kIni, std::string("[Tempo]\r\nMinutos=") + row.stored + "\r\n");
        EXPECT_EQ(fresh().Tempo(), row.tempo);
    }
}

TEST_F(OrvekUpdateConfigTest, NormalisesFolders)
{
    // One folder has outer blanks and no final backslash, the other already ends in one; neither
    // may end up with two.
    m_root.writeFile(kIni, "[Pasta]\r\nVeltra=  D:\\VELTRA  \r\nPDVORVEK=D:\\PDV\\\r\n");
    TOrvek_UpdateConfig& c = fresh();
    EXPECT_EQ(c.PathVeltra(), "D:\\VELTRA\\");
    EXPECT_EQ(c.PathPDV(), "D:\\PDV\\");
}

TEST_F(OrvekUpdateConfigTest, FailureCountersAreRemovedWhenZero)
{
    // Outra and [Minha] are unknown to the object. They show that saving changes single keys and
    // does not rebuild the file.
    m_root.writeFile(kIni, "[Geral]\r\nFalhaPG=7\r\nFalhaSQLite=2\r\nOutra=fica\r\n[Minha]\r\nx=1\r\n");
    TOrvek_UpdateConfig& c = fresh();
    EXPECT_EQ(c.FalhaPG(), 7);
    EXPECT_EQ(c.FalhaSQLite(), 2);
    // One counter goes to zero and the other to a new non-zero value, so a single save takes both
    // the delete and the write path.
    c.SetFalhaPG(0);
    c.SetFalhaSQLite(3);
    ASSERT_TRUE(c.GravarIni());
    EXPECT_EQ(key("Geral", "FalhaPG"), std::nullopt);
    EXPECT_EQ(key("Geral", "FalhaSQLite"), "3");
    // Keys the object does not own stay.
    EXPECT_EQ(key("Geral", "Outra"), "fica");
    EXPECT_EQ(key("Minha", "x"), "1");
}

TEST_F(OrvekUpdateConfigTest, MissingKeysKeepTheHeldValues)
{
    m_root.writeFile(kIni, "[Geral]\r\nOrigem=1\r\nBanco=1\r\nFalhaPG=4\r\n[Estacao]\r\nData=15/03/2024\r\n");
    TOrvek_UpdateConfig& c = fresh();
    EXPECT_EQ(c.Origem(), 1);
    // 15/03/2024 is 45366 days after 30/12/1899.
    EXPECT_EQ(c.DtEstacao(), 45366.0);
    // The second file omits Banco and FalhaPG and gives Origem and Data unusable text. Calling
    // LerIni on the same object must keep 1, 4, 1 and the old date; a fresh object would start
    // from zero instead.
    m_root.writeFile(kIni, "[Geral]\r\nOrigem=x\r\n[Estacao]\r\nData=nunca\r\n");
    ASSERT_TRUE(c.LerIni());
    EXPECT_EQ(c.Origem(), 1);
    EXPECT_EQ(c.Banco(), 1);
    EXPECT_EQ(c.FalhaPG(), 4);
    EXPECT_EQ(c.DtEstacao(), 45366.0);
}

TEST_F(OrvekUpdateConfigTest, CnpjIsStoredScrambled)
{
    TOrvek_UpdateConfig& c = fresh();
    ASSERT_TRUE(c.SetCNPJ("12345678000195"));
    EXPECT_NE(c.CNPJArmazenado(), "12345678000195");
    EXPECT_EQ(c.CNPJ(), "12345678000195");
    ASSERT_TRUE(c.GravarIni());
    const std::string stored = key("Geral", "CNPJ").value_or("");
    EXPECT_EQ(stored, c.CNPJArmazenado());
    EXPECT_EQ(readFile(ini()).find("12345678000195"), std::string::npos);
    EXPECT_EQ(fresh().CNPJ(), "12345678000195");

    ASSERT_TRUE(fresh().SetCNPJ(""));
    EXPECT_EQ(TOrvek_UpdateConfig::GetInstance().CNPJArmazenado(), "");
    EXPECT_EQ(TOrvek_UpdateConfig::GetInstance().CNPJ(), "");
}

TEST_F(OrvekUpdateConfigTest, OnlyAValidCnpjOrCpfIsStored)
{
    const struct {
        const char* valor;
        bool aceito;
    } casos[] = {
        {"11222333000181", true}, {"12ABC34501DE35", true}, {"11.222.333/0001-81", true}, {"52998224725", true},
        {"11222333000182", false}, {"52998224726", false},  {"12abc34501de35", false},     {"CNPJ", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor);
        TOrvek_UpdateConfig& c = fresh();
        ASSERT_TRUE(c.SetCNPJ("12345678000195"));
        const std::string antes = c.CNPJArmazenado();
        EXPECT_EQ(c.SetCNPJ(caso.valor), caso.aceito);
        EXPECT_EQ(c.CNPJ(), caso.aceito ? caso.valor : "12345678000195");
        if (!caso.aceito) {
            EXPECT_EQ(c.CNPJArmazenado(), antes);
            ASSERT_EQ(c.MsgErro.size(), 1u);
            EXPECT_EQ(c.MsgErro[0], "CNPJ não gravado: o valor não é um CNPJ/CPF válido");
        }
    }
}

TEST_F(OrvekUpdateConfigTest, ACnpjStoredUnderAnotherKeyReadsAsAKeyMismatchAndIsNotWipedBySavingItBack)
{
    TOrvek_UpdateConfig& c = fresh();
    ASSERT_TRUE(c.SetCNPJ("12345678000195"));
    ASSERT_TRUE(c.GravarIni());
    const std::string antes = c.CNPJArmazenado();
    m_root.setAnotherScramblerKey();

    TOrvek_UpdateConfig& lida = fresh();
    EXPECT_EQ(lida.CNPJ(), "");
    auto conferido = lida.CNPJConferido();
    ASSERT_FALSE(conferido.ok());
    EXPECT_NE(conferido.status().message().find("\"" + std::string(kIni) + "\": [Geral] CNPJ não restaura um CNPJ/CPF"),
              std::string::npos)
        << conferido.status();
    EXPECT_NE(conferido.status().message().find("[Seguranca] Chave"), std::string::npos) << conferido.status();
    EXPECT_NE(conferido.status().message().find("não confere"), std::string::npos) << conferido.status();
    // What a settings window does: show CNPJ() ("") and save it back.
    EXPECT_FALSE(lida.SetCNPJ(lida.CNPJ()));
    ASSERT_EQ(lida.MsgErro.size(), 1u);
    EXPECT_NE(lida.MsgErro[0].find("não confere"), std::string::npos) << lida.MsgErro[0];
    ASSERT_TRUE(lida.GravarIni());
    EXPECT_EQ(key("Geral", "CNPJ"), antes);
}

TEST_F(OrvekUpdateConfigTest, CnpjWithoutKeyIsRefusedNotLost)
{
    TOrvek_UpdateConfig& c = fresh();
    ASSERT_TRUE(c.SetCNPJ("12345678000195"));
    ASSERT_TRUE(c.GravarIni());
    const std::string before = c.CNPJArmazenado();
    m_root.setDeploy("Seguranca", "Chave", "");
    EXPECT_FALSE(c.SetCNPJ("11222333000181"));
    ASSERT_EQ(c.MsgErro.size(), 1u);
    EXPECT_NE(c.MsgErro[0].find("[Seguranca] Chave"), std::string::npos) << c.MsgErro[0];
    EXPECT_EQ(c.CNPJArmazenado(), before);
    ASSERT_TRUE(c.GravarIni());
    EXPECT_EQ(key("Geral", "CNPJ"), before);

    // What a settings window does: show CNPJ() (unreadable, so "") and save it back.
    TOrvek_UpdateConfig& lida = fresh();
    EXPECT_EQ(lida.CNPJ(), "");
    EXPECT_FALSE(lida.SetCNPJ(lida.CNPJ()));
    ASSERT_EQ(lida.MsgErro.size(), 1u);
    EXPECT_NE(lida.MsgErro[0].find("[Seguranca] Chave"), std::string::npos) << lida.MsgErro[0];
    ASSERT_TRUE(lida.GravarIni());
    EXPECT_EQ(key("Geral", "CNPJ"), before);
}

TEST_F(OrvekUpdateConfigTest, UnwritableFileReportsTheError)
{
    // With the folder gone, the INI neither exists nor can be created, so LerIni fails inside
    // GravarIni.
    fs::remove_all(m_root.native("C:\\ORVEKSISTEMAS"));
    TOrvek_UpdateConfig& c = fresh();
    EXPECT_FALSE(c.LerIni());
    // The load inside GetInstance has already failed once. The count stays at 1 because each
    // failure replaces the list and does not add to it.
    ASSERT_EQ(c.MsgErro.size(), 1u);
    EXPECT_NE(c.MsgErro[0].find("Orvek_Update.ini"), std::string::npos) << c.MsgErro[0];
    EXPECT_EQ(c.Tempo(), 30); // GravarIni turned the held 0 into 30
    EXPECT_FALSE(c.GravarIni());
}

TEST_F(OrvekUpdateConfigTest, ASaveLeavesWhatAnotherProgramWroteSinceTheRead)
{
    // The service reads at the start of its cycle...
    TOrvek_UpdateConfig& servico = fresh();
    ASSERT_TRUE(servico.SetCNPJ("11222333000181"));
    servico.SetPathVeltra("C:\\VELHA\\");
    ASSERT_TRUE(servico.GravarIni());
    ASSERT_TRUE(servico.LerIni());
    // ...the technician saves a new CNPJ, folder and interval meanwhile...
    const std::string novoCnpj = TOrvekUtil::Criptografia("C", "04252011000110");
    ASSERT_TRUE(orvek::platform::iniWriteStrings(
                    ini(), {{"Geral", "CNPJ", novoCnpj}, {"Pasta", "Veltra", "C:\\NOVA\\"}, {"Tempo", "Minutos", "90"}})
                    .ok());
    // ...and the cycle ends by saving its report day and a failure count.
    servico.SetDtEstacao(*orvek::platform::encodeDateTime({2026, 12, 24}));
    servico.SetFalhaPG(3);
    ASSERT_TRUE(servico.GravarIni()) << servico.MsgErro.at(0);
    EXPECT_EQ(key("Geral", "CNPJ"), novoCnpj);
    EXPECT_EQ(key("Pasta", "Veltra"), "C:\\NOVA\\");
    EXPECT_EQ(key("Tempo", "Minutos"), "90");
    EXPECT_EQ(key("Estacao", "Data"), "24/12/2026");
    EXPECT_EQ(key("Geral", "FalhaPG"), "3");
    // A second save of the same object still leaves them alone.
    servico.SetFalhaPG(4);
    ASSERT_TRUE(servico.GravarIni());
    EXPECT_EQ(key("Pasta", "Veltra"), "C:\\NOVA\\");
    EXPECT_EQ(key("Geral", "FalhaPG"), "4");
    // What this program changed itself is written even when the other changed it too.
    servico.SetTempo(120);
    ASSERT_TRUE(orvek::platform::iniWriteString(ini(), "Tempo", "Minutos", "45").ok());
    ASSERT_TRUE(servico.GravarIni());
    EXPECT_EQ(key("Tempo", "Minutos"), "120");
}

TEST_F(OrvekUpdateConfigTest, ConcurrentSavesAreEachWholeOrAbsent)
{
    fresh();
    constexpr int kSalvas = 12;
    std::vector<pid_t> filhos;
    for (int i = 0; i < kSalvas; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TOrvek_UpdateConfig& c = fresh();
            const std::string n = std::to_string(i);
            c.SetPathVeltra("C:\\V" + n + "\\");
            c.SetPathPDV("C:\\P" + n + "\\");
            c.SetTempo(100 + i);
            ::_exit(c.GravarIni() ? 0 : 1);
        }
        filhos.push_back(pid);
    }
    for (pid_t pid : filhos) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string tempo = key("Tempo", "Minutos").value_or("?");
    const std::string n = std::to_string(std::stoi(tempo) - 100);
    EXPECT_EQ(key("Pasta", "Veltra"), "C:\\V" + n + "\\") << "keys of two saves mixed";
    EXPECT_EQ(key("Pasta", "PDVORVEK"), "C:\\P" + n + "\\") << "keys of two saves mixed";
}

TEST_F(OrvekUpdateConfigTest, TheFileIsPrivateAfterASave)
{
    fresh();
    fs::permissions(ini(), fs::perms(0644));
    TOrvek_UpdateConfig& c = fresh();
    ASSERT_TRUE(c.SetCNPJ("11222333000181"));
    ASSERT_TRUE(c.GravarIni());
    EXPECT_EQ(fs::status(ini()).permissions() & fs::perms::all, fs::perms(0600));
}

TEST_F(OrvekUpdateConfigTest, AFolderTheFileCannotHoldFailsTheSaveAndWritesNothing)
{
    // A file as the maker's Windows programs write it, in CP1252.
    m_root.writeFile(kIni, "[Tempo]\r\nMinutos=30\r\n[Pasta]\r\nVeltra=C:\\Esta\xE7\xE3o\\\r\n");
    const std::string antes = readFile(ini());
    TOrvek_UpdateConfig& c = fresh();
    EXPECT_EQ(c.PathVeltra(), "C:\\Estação\\");
    c.SetTempo(60);
    c.SetPathPDV("C:\\\xC5\x81\xC3\xB3" "dz\\");
    EXPECT_FALSE(c.GravarIni());
    ASSERT_EQ(c.MsgErro.size(), 1u);
    EXPECT_NE(c.MsgErro[0].find("[Pasta] PDVORVEK"), std::string::npos) << c.MsgErro[0];
    EXPECT_EQ(readFile(ini()), antes);
}

TEST_F(OrvekUpdateConfigTest, DeletedFileIsWrittenAgainFromHeldValues)
{
    TOrvek_UpdateConfig& c = fresh();
    // 90 lies inside the limits, so the reload that follows the rewrite does not alter it.
    c.SetTempo(90);
    c.SetOrigem(1);
    // The file created by fresh() still had 30 and 0. Removing it forces LerIni to write the held
    // values first.
    fs::remove(ini());
    ASSERT_TRUE(c.LerIni());
    EXPECT_EQ(key("Tempo", "Minutos"), "90");
    EXPECT_EQ(key("Geral", "Origem"), "1");
}

TEST_F(OrvekUpdateConfigTest, FolderDefaultsAndDiscovery)
{
    // Each row lists the files to create, the settings text and the four expected paths. An empty
    // settings text means no INI is written, so the object creates its own. Together the rows
    // cover the direct route through the back-office folder, the route through PDV.INI with and
    // without a server INI at the share, and the case where neither applies.
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        const char* ini;
        const char* veltra;
        const char* pdv;
        const char* servidorIni;
        const char* pastaAtualiza;
    } rows[] = {
        {"default back-office folder",
         {{"C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "[Servidor]\r\nPath=\\\\SRV\\VELTRA\r\n"}},
         "", "C:\\REZ7\\VELTRA\\", "", "C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "\\\\SRV\\VELTRA\\UPDATEPACK\\"},
        {"server ini without Path",
         {{"D:\\V\\PROGRAMS\\SERVIDOR.INI", "[Outra]\r\n"}},
         "[Pasta]\r\nVeltra=D:\\V\r\n", "D:\\V\\", "", "D:\\V\\PROGRAMS\\SERVIDOR.INI", "UPDATEPACK\\"},
        {"point of sale names a share without a server ini",
         {{"C:\\SISTEMAS\\PDVORVEK\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=\\\\SRV\\VELTRA\r\n"}},
         "", "", "C:\\SISTEMAS\\PDVORVEK\\", "", "\\\\SRV\\VELTRA\\UPDATEPACK\\"},
        {"point of sale names a share with a server ini",
         {{"E:\\PDV\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=\\\\SRV\\VELTRA\\\r\n"},
          {"\\\\SRV\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "[Servidor]\r\nPath=X\r\n"}},
         "[Pasta]\r\nPDVORVEK=E:\\PDV\r\n", "", "E:\\PDV\\", "\\\\SRV\\VELTRA\\PROGRAMS\\SERVIDOR.INI",
         "\\\\SRV\\VELTRA\\UPDATEPACK\\"},
        {"empty RETAGUARDA_PATH is relative and never found",
         {{"E:\\PDV\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=\r\n"}},
         "[Pasta]\r\nPDVORVEK=E:\\PDV\r\n", "", "E:\\PDV\\", "", "UPDATEPACK\\"},
        {"nothing found", {}, "[Pasta]\r\nVeltra=D:\\NADA\r\n", "D:\\NADA\\", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A root per row keeps the files of one row from being discovered by the next.
        orvek::testing::ScopedOrvekRoot root;
        for (const auto& [path, contents] : row.files)
            root.writeFile(path, contents);
        if (*row.ini)
            root.writeFile(kIni, row.ini);
        TOrvek_UpdateConfig& c = fresh();
        EXPECT_EQ(c.PathVeltra(), row.veltra);
        EXPECT_EQ(c.PathPDV(), row.pdv);
        EXPECT_EQ(c.ServidorIni(), row.servidorIni);
        EXPECT_EQ(c.PastaAtualiza(), row.pastaAtualiza);
        // Defaults are held in memory only, until the next save.
        if (!*row.ini) {
            // The key exists but is empty, because the file was written before the fallback folder
            // was chosen.
            EXPECT_EQ(orvek::platform::iniReadValue(root.native(kIni), "Pasta", "Veltra"), "");
        }
        // Released while this row's root still exists.
        TOrvek_UpdateConfig::ReleaseInstance();
    }
}

TEST_F(OrvekUpdateConfigTest, FoundFoldersStayWhenALaterReadFindsNothing)
{
    m_root.writeFile("D:\\V\\PROGRAMS\\SERVIDOR.INI", "[Servidor]\r\nPath=D:\\S\r\n");
    m_root.writeFile(kIni, "[Pasta]\r\nVeltra=D:\\V\r\n");
    TOrvek_UpdateConfig& c = fresh();
    ASSERT_EQ(c.PastaAtualiza(), "D:\\S\\UPDATEPACK\\");
    // With the server INI gone and no point-of-sale folder, the search returns without assigning,
    // so both earlier results remain even though ServidorIni now names a deleted file.
    fs::remove(m_root.native("D:\\V\\PROGRAMS\\SERVIDOR.INI"));
    ASSERT_TRUE(c.LerIni());
    EXPECT_EQ(c.ServidorIni(), "D:\\V\\PROGRAMS\\SERVIDOR.INI");
    EXPECT_EQ(c.PastaAtualiza(), "D:\\S\\UPDATEPACK\\");
}

TEST_F(OrvekUpdateConfigTest, ReleaseWithoutInstanceDoesNothing)
{
    // No instance: releasing makes none, so nothing reads or writes the file.
    TOrvek_UpdateConfig::ReleaseInstance();
    TOrvek_UpdateConfig::ReleaseInstance();
    // GetInstance would have created the file, so its absence shows that no object was made.
    EXPECT_FALSE(fs::exists(ini()));
    // Releasing an instance drops it: a held change is gone, the file is read anew.
    TOrvek_UpdateConfig::GetInstance().SetTempo(45);
    TOrvek_UpdateConfig::ReleaseInstance();
    TOrvek_UpdateConfig::ReleaseInstance();
    // The 45 was set in memory and not saved, so the new object reads the 30 written when the
    // previous one was created.
    EXPECT_EQ(TOrvek_UpdateConfig::GetInstance().Tempo(), 30);
}

} // namespace
