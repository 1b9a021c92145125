// Tests of the queue service's reader of the shared settings file.
#include "fiscal_mail_service/orvek_update_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::readFile;

// Checks the settings reader against real files: the tests put INI text under m_root, run LerIni
// or GravarIni, and compare the fields, the bytes on disk or both. The constant is the Windows
// path the class uses, and ini() turns it into the native path that the file helpers need. Within
// one test a later writeFile replaces the whole file, while the settings object may be kept to
// show which values outlive a second read.
constexpr const char* kIni = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.ini";

class OrvekUpdateClassesTest : public ::testing::Test {
protected:
    fs::path ini() const { return m_root.native(kIni); }
    orvek::testing::ScopedOrvekRoot m_root;
};

TEST_F(OrvekUpdateClassesTest, NoFileIsWrittenWithTheDefaultsAndReadBack)
{
    TOrvek_UpdateClasses c;
    ASSERT_TRUE(c.LerIni());
    // The sections come in the order in which GravarIni writes its keys. A date value of 0 prints
    // as 30/12/1899, the day from which these dates count.
    EXPECT_EQ(readFile(ini()), "[Tempo]\r\nMinutos=30\r\nLimite=2\r\nEmail=5\r\n"
                               "[LogTudo]\r\nOpcao=S\r\n"
                               "[Path]\r\nWork=\r\nPDVORVEK=\r\n"
                               "[Estacao]\r\nData=30/12/1899\r\n");
    EXPECT_EQ(c.Tempo(), 30);
    EXPECT_EQ(c.TempoLimite(), 2);
    EXPECT_EQ(c.TempoCheckEmail(), 5);
    EXPECT_EQ(c.LogTudo(), "S");
    // The file keeps the empty folder; the object holds the default one.
    EXPECT_EQ(c.PathWork(), "C:\\REZ7\\VELTRA\\PROGRAMS");
    EXPECT_EQ(c.PathPDV(), "");
    EXPECT_EQ(c.DtEstacao(), 0.0);
}

TEST_F(OrvekUpdateClassesTest, AnExistingFileIsOnlyReadWhateverItHolds)
{
    struct Row {
        const char* name;
        // A std::string and not a char pointer, because one row starts with a NUL byte and has to
        // give its length of 8.
        std::string contents;
        // The expected numbers stand in the order Email, Limite, Minutos. The first row's 0, 30,
        // -5 are all kept by the read, although GravarIni would turn the first two into 5 and 2.
        int32_t email, limite, minutos;
        const char* work;
    } rows[] = {
        {"out of range", "[Tempo]\r\nEmail=0\r\nLimite=30\r\nMinutos=-5\r\n[Path]\r\nWork=D:\\X\r\n", 0, 30, -5, "D:\\X"},
        {"missing keys", "[Outra]\r\nx=1\r\n", 5, 2, 30, "C:\\REZ7\\VELTRA\\PROGRAMS"},
        {"wrong types", "[Tempo]\r\nEmail=cinco\r\nLimite=2.5\r\nMinutos=99999999999\r\n[Path]\r\nWork=\r\n", 5, 2, 30,
         "C:\\REZ7\\VELTRA\\PROGRAMS"},
        {"huge value", "[Tempo]\r\nEmail=" + std::string(100000, '9') + "\r\n", 5, 2, 30, "C:\\REZ7\\VELTRA\\PROGRAMS"},
        {"truncated line", "[Tempo]\r\nEmail=7", 7, 2, 30, "C:\\REZ7\\VELTRA\\PROGRAMS"},
        {"not an INI file", std::string("\x00\xff\xfe[[[=\n", 8), 5, 2, 30, "C:\\REZ7\\VELTRA\\PROGRAMS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_root.writeFile(kIni, row.contents);
        TOrvek_UpdateClasses c;
        ASSERT_TRUE(c.LerIni());
        EXPECT_EQ(c.TempoCheckEmail(), row.email);
        EXPECT_EQ(c.TempoLimite(), row.limite);
        EXPECT_EQ(c.Tempo(), row.minutos);
        EXPECT_EQ(c.PathWork(), row.work);
        // Defaults used for missing or unreadable values are not written back, so the bytes must
        // be unchanged.
        EXPECT_EQ(readFile(ini()), row.contents);
    }
}

TEST_F(OrvekUpdateClassesTest, ReadsTheStationDateAndKeepsTheHeldValuesForBadOnes)
{
    m_root.writeFile(kIni, "[Estacao]\r\nData=15/03/2024\r\n[LogTudo]\r\nOpcao=N\r\n");
    TOrvek_UpdateClasses c;
    ASSERT_TRUE(c.LerIni());
    EXPECT_EQ(orvek::platform::dateToStr(c.DtEstacao()), "15/03/2024");
    EXPECT_EQ(c.LogTudo(), "N");

    // 31 February does not convert, so c keeps the date of the first read. The new file has no
    // LogTudo section either, and "N" stays because LerIni passes the held value as the default; a
    // new object would hold an empty text here.
    m_root.writeFile(kIni, "[Estacao]\r\nData=31/02/2024\r\n");
    ASSERT_TRUE(c.LerIni());
    EXPECT_EQ(orvek::platform::dateToStr(c.DtEstacao()), "15/03/2024");
    EXPECT_EQ(c.LogTudo(), "N");
}

TEST_F(OrvekUpdateClassesTest, WritingCorrectsSomeFieldsAndKeepsOtherKeys)
{
    // CNPJ is not one of the seven keys, so it shows whether a write leaves the rest of the file
    // alone.
    m_root.writeFile(kIni, "[Geral]\r\nCNPJ=ABC\r\n[Tempo]\r\nMinutos=60\r\n");
    TOrvek_UpdateClasses c;
    // The same -5 goes into two fields with different rules: Tempo is replaced only at 0 and keeps
    // it, while TempoLimite is outside 1 to 24 and becomes 2.
    c.Tempo(-5);
    c.TempoLimite(-5);
    c.TempoCheckEmail(0);
    ASSERT_TRUE(c.GravarIni());
    EXPECT_EQ(c.Tempo(), -5);
    EXPECT_EQ(c.TempoLimite(), 2);
    EXPECT_EQ(c.TempoCheckEmail(), 5);
    EXPECT_EQ(c.LogTudo(), "S");
    EXPECT_EQ(orvek::platform::iniReadString(ini(), "Tempo", "Minutos", ""), "-5");
    EXPECT_EQ(orvek::platform::iniReadString(ini(), "Tempo", "Limite", ""), "2");
    EXPECT_EQ(orvek::platform::iniReadString(ini(), "Geral", "CNPJ", ""), "ABC");

    struct Row {
        // Values on both sides of each limit: 1 and 24 stay, 0 and 25 become 2.
        int32_t limite, esperado;
    } limites[] = {{0, 2}, {1, 1}, {24, 24}, {25, 2}};
    for (const Row& row : limites) {
        SCOPED_TRACE(row.limite);
        c.TempoLimite(row.limite);
        ASSERT_TRUE(c.GravarIni());
        EXPECT_EQ(c.TempoLimite(), row.esperado);
    }
    c.Tempo(0);
    ASSERT_TRUE(c.GravarIni());
    EXPECT_EQ(c.Tempo(), 30);
}

TEST_F(OrvekUpdateClassesTest, OnlyAnUpperCasePdvFolderIsCopied)
{
    TOrvek_UpdateClasses c;
    c.PathWork("C:\\SISTEMAS\\PDVORVEK\\");
    EXPECT_EQ(c.PathPDV(), "C:\\SISTEMAS\\PDVORVEK\\");
    TOrvek_UpdateClasses d;
    d.PathWork("c:\\sistemas\\pdvorvek\\");
    EXPECT_EQ(d.PathPDV(), "");
    // The rule is the writer's: a value read from the file is not copied.
    m_root.writeFile(kIni, "[Path]\r\nWork=C:\\PDVORVEK\\\r\n");
    // LerIni assigns FPathWork directly and does not go through the PathWork setter, which is
    // where the copy is made.
    ASSERT_TRUE(d.LerIni());
    EXPECT_EQ(d.PathPDV(), "");
}

TEST_F(OrvekUpdateClassesTest, AFileThatCannotBeCreatedAnswersFalseAndKeepsTheValues)
{
    // Without the folder GravarIni cannot create the file, so LerIni returns before it reads a
    // key.
    fs::remove_all(m_root.native("C:\\ORVEKSISTEMAS\\Orvek_Update"));
    TOrvek_UpdateClasses c;
    EXPECT_FALSE(c.LerIni());
    EXPECT_EQ(c.TempoCheckEmail(), 5);
    EXPECT_EQ(c.LogTudo(), "S"); // corrected by the write that failed
    EXPECT_FALSE(fs::exists(ini()));
}

} // namespace
