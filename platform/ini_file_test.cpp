// Tests of the INI profile routines.
#include "platform/ini_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "testing/scoped_orvek_root.h"

namespace orvek::platform {
namespace {
namespace fs = std::filesystem;
using orvek::testing::readFile;

// Runs the INI routines on real files in a scoped root of their own and compares the exact bytes
// left on disk as well as the values read back. The fixture gives each test the path of a.ini in
// that root; the file is absent until the test puts it there, usually through write(). Tests then
// call the routines and check with readFile() or iniReadValue(). Some fork children that write to
// the same file; these report only by exit status, since a gtest failure recorded in a child would
// not reach the parent.
class IniFileTest : public ::testing::Test {
protected:
    fs::path write(const std::string& bytes)
    {
        // The temporary stream dies at the end of this statement, so the bytes are flushed and the
        // file is closed before the test calls a routine. Inserting a std::string also writes
        // embedded NULs, which the UTF-16 cases need.
        std::ofstream(m_file, std::ios::binary | std::ios::trunc) << bytes;
        return m_file;
    }
    orvek::testing::ScopedOrvekRoot m_root{false};
    // Must stay declared after m_root: members are initialised in declaration order, and this one
    // reads m_root.root().
    fs::path m_file = m_root.root() / "a.ini";
};

TEST_F(IniFileTest, ReadsWithTheProfileRules)
{
    // Nearly every line stands for one reading rule: Half has an opening quote without its partner
    // and keeps it, Eq is split at the first "=" only, noequals is no key at all, and [GERAL]
    // repeats [Geral] in other case, so its keys stay hidden.
    write("; comment\r\n"
          "[Geral]\r\n"
          "Origem = 1 \r\n"
          "banco=0\r\n"
          "Quoted=\"  x y \"\r\n"
          "Single='z'\r\n"
          "Half=\"abc\r\n"
          "Empty=\r\n"
          "Dup=first\r\n"
          "DUP=second\r\n"
          "Eq=a=b\r\n"
          "noequals\r\n"
          "  [ Tempo ]  \r\n"
          "Minutos=45\r\n"
          "[GERAL]\r\n"
          "Later=hidden\r\n");
    struct Row {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } rows[] = {
        {"Geral", "Origem", "1"},       {"GERAL", "BANCO", "0"},      {"Geral", "Quoted", "  x y "},
        {"Geral", "Single", "z"},       {"Geral", "Half", "\"abc"},   {"Geral", "Empty", ""},
        {"Geral", "Dup", "first"},      {"Geral", "Eq", "a=b"},       {"Tempo", "Minutos", "45"},
        {"Geral", "noequals", std::nullopt}, {"Geral", "Later", std::nullopt},
        {"Geral", "Missing", std::nullopt},  {"Nada", "Origem", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        // Compares optionals, so a key with nothing after "=" (Empty gives "") is told apart from
        // a key that is not there (nullopt).
        EXPECT_EQ(iniReadValue(m_file, row.section, row.key), row.value);
    }
    EXPECT_EQ(iniReadString(m_file, "Geral", "Missing", "def"), "def");
    // [GERAL] is not listed again, and the blanks inside "[ Tempo ]" are gone.
    EXPECT_EQ(iniSectionNames(m_file), (std::vector<std::string>{"Geral", "Tempo"}));
    // DUP is left out as a repeat of Dup, noequals because it has no "=".
    EXPECT_EQ(iniKeyNames(m_file, "geral"),
              (std::vector<std::string>{"Origem", "banco", "Quoted", "Single", "Half", "Empty", "Dup", "Eq"}));
}

TEST_F(IniFileTest, ReadNeverCreatesTheFile)
{
    EXPECT_EQ(iniReadString(m_file, "a", "b", "d"), "d");
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsEveryOtherLine)
{
    write("; keep me\n[A]\nx = 1\n\n; trailing comment\n[B]\ny=2");
    // Section and key are spelt in another case than in the file, yet must match; the result keeps
    // the file's own "[A]" and "x".
    ASSERT_TRUE(iniWriteString(m_file, "a", "X", "10").ok());
    ASSERT_TRUE(iniWriteString(m_file, "A", "new", "n").ok());
    ASSERT_TRUE(iniWriteString(m_file, "B", "z", "3").ok());
    ASSERT_TRUE(iniWriteString(m_file, "C", "w", "4").ok());
    // The replaced line is written anew without the blanks around "=". The key "new" goes right
    // after x, before the blank line and the comment, not at the end of the section's text. "y=2"
    // had no line end, so it gains one before z=3 is appended, and the added lines take the file's
    // LF rather than the CRLF of a new file.
    EXPECT_EQ(readFile(m_file), "; keep me\n[A]\nx=10\nnew=n\n\n; trailing comment\n[B]\ny=2\nz=3\n[C]\nw=4\n");
}

// The batch gives what the writes one by one give, and refuses all or nothing.
TEST_F(IniFileTest, BatchWriteIsTheSingleWritesInOneRewrite)
{
    const std::string start = "; keep me\n[A]\nx = 1\n\n; trailing comment\n[B]\ny=2";
    write(start);
    // The last two entries name the same key: the second must find the line the first has just
    // added and replace it, leaving a single w=5.
    ASSERT_TRUE(iniWriteStrings(m_file, {{"a", "X", "10"}, {"A", "new", "n"}, {"B", "z", "3"}, {"C", "w", "4"},
                                         {"C", "w", "5"}})
                    .ok());
    EXPECT_EQ(readFile(m_file), "; keep me\n[A]\nx=10\nnew=n\n\n; trailing comment\n[B]\ny=2\nz=3\n[C]\nw=5\n");

    write(start);
    // The first entry is valid by itself; the second carries a line break in its value. x must
    // still be 1 afterwards, which shows that the good entry did not get through alone.
    EXPECT_FALSE(iniWriteStrings(m_file, {{"A", "x", "2"}, {"B", "y", "1\r\n[C]"}}).ok());
    EXPECT_EQ(readFile(m_file), start);
    EXPECT_FALSE(iniWriteStrings(m_root.root() / "no/such/a.ini", {{"A", "x", "1"}}).ok());
}

TEST_F(IniFileTest, NewFileIsUtf8WithCrlf)
{
    ASSERT_TRUE(iniWriteString(m_file, "Geral", "CNPJ", "ção").ok());
    // This second write finds the file and section made by the first, so it must add a line to
    // them and keep the CRLF.
    ASSERT_TRUE(iniWriteString(m_file, "Geral", "Banco", "1").ok());
    EXPECT_EQ(readFile(m_file), "[Geral]\r\nCNPJ=ção\r\nBanco=1\r\n");
}

TEST_F(IniFileTest, ExistingFileKeepsItsEncoding)
{
    // The bytes E7 E3 cannot occur in that order in UTF-8, where E7 must be followed by a
    // continuation byte (80 to BF), so the file can only be taken as CP1252.
    write("[S]\r\nk=Esta\xE7\xE3o\r\n");
    ASSERT_TRUE(iniWriteString(m_file, "S", "n", "é").ok());
    // "é" is two bytes in the UTF-8 argument and must reach the file as the single CP1252 byte E9,
    // while the old line keeps its bytes.
    EXPECT_EQ(readFile(m_file), "[S]\r\nk=Esta\xE7\xE3o\r\nn=\xE9\r\n");
    EXPECT_EQ(iniReadValue(m_file, "S", "k"), "Estação");

    // The length is given because the literal holds NULs: 2 bytes of byte-order mark and 5
    // characters of 2 bytes make 12. The added line has 5 more characters, hence 22 below.
    write(std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12));
    ASSERT_TRUE(iniWriteString(m_file, "S", "k", "ç").ok());
    EXPECT_EQ(readFile(m_file), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE7\0\r\0\n\0", 22));
}

TEST_F(IniFileTest, AValueTheFileCannotHoldFailsAndNamesItsKey)
{
    struct Caso {
        const char* nome;
        std::string arquivo;
        // UTF-8 bytes: C5 81 is "Ł", which CP1252 lacks; C3 B3 is "ó" and E2 82 AC is "€", which
        // it has. The literals are split before "dz" because "d" is a hex digit and would be read
        // as part of the \xB3 escape.
        std::string valor;
        bool grava;
    } casos[] = {
        {"CP1252 file, a letter it lacks", "[Pasta]\r\nVeltra=Esta\xE7\xE3o\r\n", "C:\\\xC5\x81\xC3\xB3" "dz\\", false},
        {"CP1252 file, a letter it has", "[Pasta]\r\nVeltra=Esta\xE7\xE3o\r\n", "C:\\\xC3\xB3\xE2\x82\xAC\\", true},
        {"UTF-8 file, any letter", "[Pasta]\r\nVeltra=x\r\n", "C:\\\xC5\x81\xC3\xB3" "dz\\", true},
        {"UTF-8 file, bytes that are no UTF-8", "[Pasta]\r\nVeltra=x\r\n", "C:\\\xFF\xFE\\", false},
        {"UTF-16 file, any letter", std::string("\xFF\xFE[\0P\0]\0\r\0\n\0", 12), "\xC5\x81", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        write(caso.arquivo);
        // The first entry is plain ASCII and fits every encoding, so in the refused rows only the
        // second can be at fault, and the first must not be saved without it.
        const Status s = iniWriteStrings(m_file, {{"Pasta", "PDVORVEK", "C:\\PDV\\"}, {"Pasta", "Veltra", caso.valor}});
        EXPECT_EQ(s.ok(), caso.grava) << s;
        if (caso.grava) {
            EXPECT_EQ(iniReadValue(m_file, "Pasta", "Veltra"), caso.valor);
            continue;
        }
        // The message has to name the entry that was refused, not the first one of the batch.
        EXPECT_NE(s.message().find("[Pasta] Veltra"), std::string::npos) << s;
        EXPECT_EQ(readFile(m_file), caso.arquivo) << "nothing of the save may reach the file";
    }
}

TEST_F(IniFileTest, APrivateWriteLeavesTheFileToItsOwnerAlone)
{
    write("[A]\nx=1\n");
    fs::permissions(m_file, fs::perms(0644));
    // No entry is given, so the mode is the one thing that may change: 0644 becomes 0600 and the
    // contents stay the same.
    ASSERT_TRUE(iniWriteStrings(m_file, {}, IniFileMode::kPrivate).ok());
    struct stat st {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(m_file), "[A]\nx=1\n");

    const fs::path novo = m_root.root() / "novo.ini";
    ASSERT_TRUE(iniWriteStrings(novo, {{"A", "x", "1"}}, IniFileMode::kPrivate).ok());
    ASSERT_EQ(::stat(novo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, AnUpdateDecidesOnWhatTheFileHoldsUnderItsLock)
{
    write("[A]\nx=1\nz=3\n[B]\ny=2\n");
    std::vector<std::optional<std::string>> visto;
    bool existia = false;
    // The captured locals are filled while iniUpdateStrings runs, so they can be checked once it
    // has returned. The third key asked for does not exist, which must show as nullopt in its own
    // place.
    const Status s = iniUpdateStrings(m_file, {{"a", "X"}, {"B", "y"}, {"B", "nada"}}, [&](const IniCurrent& atual) {
        existia = atual.exists;
        visto = atual.values;
        // The fourth field is `remove`: x is taken out and its empty value ignored, while nada is
        // added to [B] in the same rewrite.
        return std::vector<IniEntry>{{"A", "x", "", true}, {"B", "nada", "4"}};
    });
    ASSERT_TRUE(s.ok()) << s;
    EXPECT_TRUE(existia);
    EXPECT_EQ(visto, (std::vector<std::optional<std::string>>{"1", "2", std::nullopt}));
    EXPECT_EQ(readFile(m_file), "[A]\nz=3\n[B]\ny=2\nnada=4\n");
    EXPECT_EQ(iniReadValues(m_file, {{"A", "z"}, {"A", "x"}}), (std::vector<std::optional<std::string>>{"3", std::nullopt}));
}

TEST_F(IniFileTest, AFileThatIsThereButCannotBeReadIsNeverReplaced)
{
    // A settings file of root's alone, in a folder another user may write:
    // that user's write must fail, not put a file of its one key in its place.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a writer as another user";
    const std::string antes = "[A]\nsegredo=1\nx=1\n";
    write(antes);
    fs::permissions(m_file, fs::perms(0600));
    // Lets the other user create files in the folder, so that a refused write is not simply due to
    // a folder closed to them.
    fs::permissions(m_root.root(), fs::perms(0777));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: once setuid has given up root, the process may no longer change
        // its group. Exit code 3 marks a failed setup, apart from 1 for a write that got through.
        // The child leaves by _exit so that it never runs the fixture's clean-up on the parent's
        // root.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const bool escreveu = iniWriteString(m_file, "A", "x", "2").ok();
        const bool apagou = iniDeleteKey(m_file, "A", "x").ok();
        ::_exit(escreveu || apagou ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write or delete over an unreadable file succeeded";
    EXPECT_EQ(readFile(m_file), antes);
}

TEST_F(IniFileTest, DeletesKeysAndSections)
{
    write("[A]\r\nx=1\r\ny=2\r\nX=3\r\n[B]\r\nz=1\r\n");
    // Both "x=1" and "X=3" must go; were only the first removed, the next read would bring up the
    // second.
    ASSERT_TRUE(iniDeleteKey(m_file, "a", "x").ok());
    EXPECT_EQ(readFile(m_file), "[A]\r\ny=2\r\n[B]\r\nz=1\r\n");
    ASSERT_TRUE(iniDeleteKey(m_file, "A", "missing").ok());
    ASSERT_TRUE(iniDeleteSection(m_file, "A").ok());
    EXPECT_EQ(readFile(m_file), "[B]\r\nz=1\r\n");
    // Success for a missing file must not come from creating one, as the next check shows.
    EXPECT_TRUE(iniDeleteKey(m_root.root() / "none.ini", "A", "x").ok());
    EXPECT_FALSE(fs::exists(m_root.root() / "none.ini"));
}

TEST_F(IniFileTest, RefusesWhatWouldBreakTheFile)
{
    write("[A]\r\nx=1\r\n");
    const std::string before = readFile(m_file);
    // Written as it is, this value would end its line and start a new section header.
    EXPECT_FALSE(iniWriteString(m_file, "A", "x", "1\r\n[B]").ok());
    EXPECT_FALSE(iniWriteString(m_file, "A", "x\n", "1").ok());
    EXPECT_FALSE(iniWriteString(m_file, "", "x", "1").ok());
    EXPECT_EQ(readFile(m_file), before);

    const Status s = iniWriteString(m_root.root() / "no/such/folder/a.ini", "A", "x", "1");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("no/such/folder/a.ini"), std::string::npos) << s;
    // Looks for the topmost missing folder, so a path created even in part would show.
    EXPECT_FALSE(fs::exists(m_root.root() / "no"));
}

TEST_F(IniFileTest, KeepsTheFileModeAndLeavesNoTemporary)
{
    write("[A]\nx=1\n");
    // 0600 differs from the 0644 of a new file, so a rewrite that lost the old mode would be
    // noticed.
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(iniWriteString(m_file, "A", "x", "2").ok());
    struct stat st {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(m_root.root()))
        names.insert(e.path().filename().string());
    // Lists the whole folder: the lock file stays by design, and any other name would be a
    // temporary left behind.
    EXPECT_EQ(names, (std::set<std::string>{"a.ini", "a.ini.lock"}));
    // Only who may write the file may hold its writers back.
    ASSERT_EQ(::stat((m_root.root() / "a.ini.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, TwoProcessesWritingOneFileKeepEachOthersKeys)
{
    write("[A]\nantes=1\n");
    constexpr int kKeys = 60;
    std::vector<pid_t> writers;
    for (const char* prefix : {"p", "q"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            // Each child adds 60 keys of its own, p0 to p59 or q0 to q59. As every write rewrites
            // the whole file, two that overlapped without the lock would drop a key.
            for (int i = 0; i < kKeys; ++i)
                failed += iniWriteString(m_file, "A", prefix + std::to_string(i), "v").ok() ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed in process " << pid;
    }
    const std::vector<std::string> keys = iniKeyNames(m_file, "A");
    // "antes" and 2 x 60 new keys make 121. The loop below then names the keys that are missing.
    EXPECT_EQ(keys.size(), 1u + 2u * kKeys);
    for (const char* prefix : {"p", "q"})
        for (int i = 0; i < kKeys; ++i)
            EXPECT_TRUE(iniReadValue(m_file, "A", prefix + std::to_string(i))) << prefix << i << " was lost";
}

TEST_F(IniFileTest, ALockFileThatIsALinkFailsTheWriteAndNamesIt)
{
    write("[A]\nx=1\n");
    const fs::path elsewhere = m_root.root() / "outro";
    // The link points to a file that does not exist. Opening it for creation through the link
    // would make "outro", so its absence below shows that the link was not followed.
    fs::create_symlink(elsewhere, m_root.root() / "a.ini.lock");
    const Status s = iniWriteString(m_file, "A", "x", "2");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("a.ini.lock"), std::string::npos) << s;
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(iniReadValue(m_file, "A", "x"), "1");
}

TEST_F(IniFileTest, DeletingFromAMissingFileLeavesNothingBehind)
{
    EXPECT_TRUE(iniDeleteKey(m_file, "A", "x").ok());
    EXPECT_TRUE(iniDeleteSection(m_file, "A").ok());
    // Not even a lock file may remain when there was nothing to delete.
    EXPECT_TRUE(fs::is_empty(m_root.root()));
}

} // namespace
} // namespace orvek::platform
