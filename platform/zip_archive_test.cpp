// Tests of packing and safe unpacking of ZIP archives.
#include "platform/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/stop_request.h"
#include "testing/failing_file_operations.h"
#include "testing/scoped_orvek_root.h"
#include "testing/test_files.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::FailingFileOperations;
using orvek::testing::readFile;
using Op = FailingFileOperations::Op;

// One archive member as buildZip writes it. The tests fill it by position, so the field order is
// part of its use: name and data come first, and whatever is left out falls back to a Unix regular
// file of mode 0644, no set time and the default compression.
struct Entry {
    std::string name;
    std::string data;
    zip_uint8_t opsys = ZIP_OPSYS_UNIX;
    // Unix archives keep the file type and mode in the upper 16 bits of the attributes: S_IFREG |
    // 0644 is 0x81A4, stored as 0x81A40000. Entries marked ZIP_OPSYS_DOS pass their attribute bits
    // unshifted, in the lower half.
    zip_uint32_t attributes = zip_uint32_t(S_IFREG | 0644) << 16;
    // Zero means no explicit time: buildZip then leaves the one libzip gives the entry.
    time_t mtime = 0;
    zip_int32_t method = ZIP_CM_DEFAULT;
};

// Writes an archive entry by entry with libzip, as a hostile or foreign tool might.
void buildZip(const fs::path& file, const std::vector<Entry>& entries)
{
    // The ASSERT macros need a function returning void, and a failed one leaves only this helper:
    // the calling test records the failure but goes on.
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const Entry& e : entries) {
        // libzip does not copy this buffer; it reads it when the archive is closed. The strings in
        // `entries` must therefore stay alive and unchanged until zip_close below has returned.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        // A trailing slash is what makes an entry a folder here. A name with a trailing backslash
        // would be added as a file.
        const bool isDir = !e.name.empty() && e.name.back() == '/';
        const zip_int64_t i = isDir ? zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW)
                                    : zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        // A successful zip_file_add takes over the source, but a folder entry has no use for it,
        // so it is still ours to free.
        if (isDir)
            zip_source_free(src);
        ASSERT_GE(i, 0) << e.name << ": " << zip_strerror(za);
        zip_file_set_external_attributes(za, zip_uint64_t(i), 0, e.opsys, e.attributes);
        if (e.mtime != 0)
            zip_file_set_mtime(za, zip_uint64_t(i), e.mtime, 0);
        if (!isDir)
            zip_set_file_compression(za, zip_uint64_t(i), e.method, 0);
    }
    // Compression and writing happen in this call; before it nothing of the new archive is in its
    // file. A problem with an entry's data or method therefore shows up here and not in the loop.
    ASSERT_EQ(zip_close(za), 0);
}

// Creates missing parent folders and truncates an existing file. The stream is a temporary
// destroyed at the end of its statement, so the bytes are flushed before the caller opens the file
// again.
void writeFile(const fs::path& file, const std::string& data)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << data;
}

// Every entry below `folder`, as relative generic paths.
std::vector<std::string> listTree(const fs::path& folder)
{
    // A folder that does not exist gives an empty list, since the iterator would throw on it. A
    // caller that needs to tell a missing folder from an empty one has to check for itself.
    std::vector<std::string> out;
    if (!fs::exists(folder))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(e.path(), folder).generic_string());
    // Directory order is unspecified, so the list is sorted to compare with literal vectors. The
    // order is by byte: upper case comes before lower case, as in "LEIAME.TXT", "Servico.exe",
    // "outro.txt". Folders are listed as entries of their own.
    std::sort(out.begin(), out.end());
    return out;
}

// Rewrites a 32-bit field of the local and the central header of entry
// `name` (at the given offsets into each header).
void patchHeaders(std::string& zip, const std::string& name, std::size_t localAt, std::size_t centralAt,
                  std::uint32_t value)
{
    ASSERT_TRUE(orvek::testing::patchEntryHeaders(zip, name, localAt, centralAt, value)) << name;
}

// Rewrites the uncompressed size the headers of entry `name` declare, as a
// ZIP bomb does to pass a size check.
void declareSize(std::string& zip, const std::string& name, std::uint32_t size)
{
    // In the ZIP format the uncompressed size lies at byte 22 of a local header and byte 24 of a
    // central one. The central header has two extra bytes near its start, so a field common to
    // both lies two bytes further on there: the CRC at 14 and 16, the compressed size at 18 and
    // 20.
    patchHeaders(zip, name, 22, 24, size);
}

// Bytes that do not deflate, so an archive of them is as large as they are.
std::string noise(std::size_t size, std::uint32_t seed)
{
    // Fully determined by size and seed, so a test can call it again to get the expected bytes
    // instead of keeping a copy.
    std::string out(size, '\0');
    for (char& c : out) {
        // A linear congruential step; the unsigned arithmetic wraps modulo 2^32 by definition. The
        // top byte is taken because the low bits of such a generator repeat after short periods,
        // which would let the data compress.
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return out;
}

// Gives each test an empty `dest` with the archive beside it, not inside it, so that a listing of
// `dest` shows just what was unpacked. An entry "../x" that got out would land in `base`, where
// the tests can look for it.
class ZipArchiveTest : public ::testing::Test {
protected:
    orvek::testing::ScopedOrvekRoot root{false};
    // These paths are initialised in declaration order, each from the one before: `root` must stay
    // above `base`, and `base` above `dest` and `zipFile`.
    fs::path base = root.root() / "work";
    fs::path dest = base / "dest";
    fs::path zipFile = base / "a.zip";
    // New files follow the umask: the tests expect the usual one.
    void SetUp() override
    {
        // The umask belongs to the whole process, so the old one is kept and put back in TearDown,
        // which gtest runs even after a fatal failure in the test body. Tests may therefore change
        // it freely.
        m_umask = ::umask(022);
        fs::create_directories(dest);
    }
    void TearDown() override { ::umask(m_umask); }
    mode_t m_umask = 022;
};

TEST_F(ZipArchiveTest, RefusesEntriesThatLeaveTheFolderBeforeWritingAnything)
{
    struct Case {
        const char* label;
        Entry hostile;
        const char* reason;
    };
    // Names with backslashes must be judged as Windows paths even on Unix, where a backslash is an
    // ordinary character. The two link cases have harmless names and are recognised by their
    // attributes: the file type in the upper half for Unix, an attribute bit in the lower half for
    // DOS.
    const Case cases[] = {
        {"parent", {"../evil.txt", "x"}, "\"..\""},
        {"parent inside", {"sub/../../evil.txt", "x"}, "\"..\""},
        {"parent with backslashes", {"sub\\..\\..\\evil.txt", "x"}, "\"..\""},
        {"absolute", {"/tmp/evil.txt", "x"}, "caminho absoluto"},
        {"absolute backslash", {"\\evil.txt", "x"}, "caminho absoluto"},
        {"drive letter", {"C:\\evil.txt", "x"}, "letra de unidade"},
        {"drive relative", {"c:evil.txt", "x"}, "letra de unidade"},
        {"unc", {"\\\\host\\share\\evil.txt", "x"}, "UNC"},
        {"unix link", {"link", "../../etc", ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16}, "link simbólico"},
        {"windows reparse point", {"junction", "", ZIP_OPSYS_DOS, 0x400 | 0x20}, "link simbólico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The hostile entry comes last on purpose: an unpacker that checked each entry just before
        // writing it would already have left good.txt and sub/also.txt behind, and the empty
        // listing below would fail.
        buildZip(zipFile, {{"good.txt", "good"}, {"sub/also.txt", "also"}, c.hostile});
        const auto status = orvek::platform::extractZip(zipFile, dest);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.hostile.name), std::string::npos) << status.message();
        EXPECT_NE(status.message().find(c.reason), std::string::npos) << status.message();
        EXPECT_TRUE(listTree(dest).empty()) << "nothing is written when one entry is refused";
        // From `dest`, "../evil.txt" and "sub/../../evil.txt" both come out in `base`; the next
        // line looks one level higher still.
        EXPECT_FALSE(fs::exists(base / "evil.txt"));
        EXPECT_FALSE(fs::exists(root.root() / "evil.txt"));
    }
}

TEST_F(ZipArchiveTest, UnpacksFolderEntryTimesAndModes)
{
    const time_t when = 1636708530; // 12/11/2021 09:15:30 UTC
    // Between them the entries cover a folder entry of its own, folders known only from a file's
    // path (dados, ponto), a backslash as separator, and "." components, which must vanish from
    // the target path.
    buildZip(zipFile, {{"Prog.exe", "programa", ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0755) << 16, when},
                       {"docs/", ""},
                       {"docs/leia.txt", "leia", ZIP_OPSYS_DOS, 0x20, when},
                       {"dados\\config.ini", "[x]", ZIP_OPSYS_DOS, 0x21, when}, // Windows separators, read-only
                       {"./ponto/./a.txt", "a"}});
    ASSERT_TRUE(orvek::platform::extractZip(zipFile, dest).ok());
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"Prog.exe", "dados", "dados/config.ini", "docs",
                                                        "docs/leia.txt", "ponto", "ponto/a.txt"}));
    EXPECT_EQ(readFile(dest / "Prog.exe"), "programa");
    // The mask keeps the nine rwx bits plus the set-id and sticky bits out of nothing else, so an
    // unexpected special bit would fail the comparison too.
    EXPECT_EQ(fs::status(dest / "Prog.exe").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(dest / "docs/leia.txt").permissions() & fs::perms::all, fs::perms(0644));
    // The two DOS entries differ in the lowest attribute bit: 0x20 gives 0644 above, while 0x21 is
    // read-only and gives 0444.
    EXPECT_EQ(fs::status(dest / "dados/config.ini").permissions() & fs::perms::all, fs::perms(0444));
    struct stat st;
    // Fatal on failure, because `st` holds no meaningful time unless stat succeeded.
    ASSERT_EQ(::stat((dest / "docs/leia.txt").c_str(), &st), 0);
    // DOS times have two-second steps; they are read as local time, as libzip wrote them.
    EXPECT_LE(std::llabs((long long)st.st_mtime - (long long)when), 2);
}

TEST_F(ZipArchiveTest, ReplacesExistingFilesKeepingTheirModeAndMeetingThemIgnoringCase)
{
    writeFile(dest / "LEIAME.TXT", "velho");
    writeFile(dest / "Servico.exe", "velho");
    // 0750 is a mode that neither the entry nor the default for new files would give, so finding
    // it afterwards proves it came from the replaced file.
    fs::permissions(dest / "Servico.exe", fs::perms(0750));
    writeFile(dest / "outro.txt", "fica");
    buildZip(zipFile, {{"leiame.txt", "novo"}, {"servico.exe", "novo", ZIP_OPSYS_DOS, 0x20}});
    ASSERT_TRUE(orvek::platform::extractZip(zipFile, dest).ok());
    // The existing spelling wins over the archive's, and there is no second file beside it: on a
    // case-sensitive file system a plain rename to "leiame.txt" would have left both.
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"LEIAME.TXT", "Servico.exe", "outro.txt"}));
    EXPECT_EQ(readFile(dest / "LEIAME.TXT"), "novo");
    EXPECT_EQ(readFile(dest / "Servico.exe"), "novo");
    EXPECT_EQ(fs::status(dest / "Servico.exe").permissions() & fs::perms::all, fs::perms(0750))
        << "a replaced program stays executable";
    EXPECT_EQ(readFile(dest / "outro.txt"), "fica");
}

// An archive made by a careless tool can carry 0666 or 0777: a new file
// never becomes writable by others and follows the process umask.
TEST_F(ZipArchiveTest, NewFilesTakeTheEntryModeLessTheUmaskAndNeverWorldWritable)
{
    // The expected mode is the entry's, less the umask bits, less write for others. 0775 under 027
    // gives 0750. 0666 under 000 stays 0666 until the others' write bit goes, giving 0664. Entries
    // without permission bits start from 0644, so the DOS one under 077 ends as 0600.
    struct Case {
        unsigned umaskBits;
        zip_uint8_t opsys;
        zip_uint32_t attributes;
        unsigned expected;
    } cases[] = {
        {022, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0666) << 16, 0644},
        {022, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0777) << 16, 0755},
        {022, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG) << 16, 0644}, // no permission bits
        {027, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0775) << 16, 0750},
        {000, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0666) << 16, 0664},
        {077, ZIP_OPSYS_DOS, 0x20, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umaskBits << " entry " << c.attributes);
        // The folder is emptied for each case because a replaced file keeps its old mode: a
        // precos.csv left from the case before would hide the mode given to a new file.
        fs::remove_all(dest);
        fs::create_directories(dest);
        ::umask(mode_t(c.umaskBits));
        buildZip(zipFile, {{"precos.csv", "1;2", c.opsys, c.attributes}});
        ASSERT_TRUE(orvek::platform::extractZip(zipFile, dest).ok());
        EXPECT_EQ(fs::status(dest / "precos.csv").permissions() & fs::perms::all, fs::perms(c.expected));
    }
}

TEST_F(ZipArchiveTest, RefusesConflictsWithTheFolderBeforeWriting)
{
    struct Case {
        const char* label;
        // Each archive starts with a.txt, which conflicts with nothing. Its absence after the
        // refusal shows that the conflict in the second entry was found before the first was
        // written.
        std::vector<Entry> entries;
        const char* expected;
    } cases[] = {
        {"read-only target", {{"a.txt", "a"}, {"trava.txt", "novo"}}, "somente leitura"},
        {"folder where a file goes", {{"a.txt", "a"}, {"pasta", "x"}}, "pasta com o nome"},
        {"file where a folder goes", {{"a.txt", "a"}, {"arquivo/b.txt", "x"}}, "arquivo com o nome"},
    };
    // One set of obstacles serves all three cases; it can be set up once because a refused archive
    // changes nothing in the folder.
    writeFile(dest / "trava.txt", "protegido");
    fs::permissions(dest / "trava.txt", fs::perms(0444));
    fs::create_directories(dest / "pasta");
    writeFile(dest / "arquivo", "sou um arquivo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        buildZip(zipFile, c.entries);
        const auto status = orvek::platform::extractZip(zipFile, dest);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        EXPECT_FALSE(fs::exists(dest / "a.txt"));
    }
    EXPECT_EQ(readFile(dest / "trava.txt"), "protegido");
}

// Needs the zip and unzip commands and a shell on the machine; without them the assertions on
// std::system fail.
TEST_F(ZipArchiveTest, ReadsArchivesOfTheZipCommandAndItsOwn)
{
    const fs::path src = base / "src";
    writeFile(src / "bin/run.sh", "#!/bin/sh\necho ok\n");
    fs::permissions(src / "bin/run.sh", fs::perms(0755));
    // An entry of zero bytes has no data to write, yet its file must still appear.
    writeFile(src / "dados/vazio.txt", "");
    writeFile(src / "dados/grande.txt", std::string(300000, 'z') + "fim");
    // The cd makes the stored names relative ("bin/run.sh"). The paths stand in single quotes, so
    // the test root must not contain an apostrophe.
    const std::string command = "cd '" + src.string() + "' && zip -q -r '" + zipFile.string() + "' bin dados";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(orvek::platform::extractZip(zipFile, dest).ok());
    EXPECT_EQ(readFile(dest / "bin/run.sh"), readFile(src / "bin/run.sh"));
    EXPECT_EQ(fs::status(dest / "bin/run.sh").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(readFile(dest / "dados/grande.txt"), readFile(src / "dados/grande.txt"));
    EXPECT_TRUE(fs::exists(dest / "dados/vazio.txt"));

    // The kit's own archive, read back by the unzip command.
    const fs::path own = base / "own.zip";
    ASSERT_TRUE(orvek::platform::createZip(own, {src / "bin/run.sh", src / "dados/grande.txt"}).ok());
    const fs::path out = base / "out";
    fs::create_directories(out);
    ASSERT_EQ(std::system(("unzip -q '" + own.string() + "' -d '" + out.string() + "'").c_str()), 0);
    // createZip drops the folders, so bin/run.sh and dados/grande.txt come back side by side at
    // the top.
    EXPECT_EQ(listTree(out), (std::vector<std::string>{"grande.txt", "run.sh"}));
    EXPECT_EQ(readFile(out / "grande.txt"), readFile(src / "dados/grande.txt"));
    EXPECT_EQ(fs::status(out / "run.sh").permissions() & fs::perms::all, fs::perms(0755));
}

TEST_F(ZipArchiveTest, DamagedArchivesFailWithoutLeavingPartialFiles)
{
    // Varied digits keep the compressed data long enough to spoil in the middle. The product stays
    // within int: the largest is 199999 * 7919 = 1583792081.
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += std::to_string(i * 7919 % 10007) + ",";
    buildZip(zipFile, {{"grande.csv", big}});
    const std::string good = readFile(zipFile);
    // An older file under the entry's name lets each case check two things at once: the target is
    // untouched and nothing was added beside it.
    writeFile(dest / "grande.csv", "versão anterior");

    // The spoiling loop below reaches the last case as cases[3], so a new case must not be put
    // before it. Half a file lacks the directory, which a ZIP keeps at its end; the flipped copy
    // still opens, and its damage is met only when the data is read.
    struct Case {
        const char* label;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "arquivo ZIP inválido ou danificado"},
        {"empty", "", "arquivo ZIP inválido ou danificado"},
        {"not a zip", "isto não é um zip", "arquivo ZIP inválido ou danificado"},
        {"flipped data", good, "danificado"},
    };
    // Spoil the middle of the compressed data, leaving the directory intact.
    for (std::size_t i = good.size() / 3; i < good.size() / 3 + 64; ++i)
        cases[3].bytes[i] = char(cases[3].bytes[i] ^ 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(zipFile, c.bytes);
        const auto status = orvek::platform::extractZip(zipFile, dest);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        EXPECT_EQ(listTree(dest), std::vector<std::string>{"grande.csv"}) << "no temporary file is left";
        EXPECT_EQ(readFile(dest / "grande.csv"), "versão anterior");
    }
    // An archive that cannot be opened at all must still be named in the error.
    const auto missing = orvek::platform::extractZip(base / "nao-existe.zip", dest);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("nao-existe.zip"), std::string::npos);
}

TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesAreCheckedAcrossTheReadBlocks)
{
    // Entries larger than one read block of the archive, stored and deflated,
    // followed by small ones that start at every offset of the following blocks.
    std::vector<Entry> entries = {
        {"guardado.bin", noise(700000, 1), ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16, 0, ZIP_CM_STORE},
        {"comprimido.txt", std::string(400000, 'x') + noise(300000, 2)},
    };
    // Sizes run from 5000 to 5000 + 79 * 97 = 12663 bytes, so consecutive entries start at
    // shifting positions. Seeds 3 to 82 stay clear of the 1 and 2 used above, so data written to
    // the wrong file would not match.
    for (int i = 0; i < 80; ++i)
        entries.push_back({"p/f" + std::to_string(i), noise(std::size_t(5000 + i * 97), std::uint32_t(i + 3))});
    buildZip(zipFile, entries);
    ASSERT_TRUE(orvek::platform::extractZip(zipFile, dest).ok());
    for (const Entry& e : entries)
        ASSERT_EQ(readFile(dest / e.name), e.data) << e.name;

    const std::string good = readFile(zipFile);
    // Works because the first entry is stored: its bytes stand in the archive unchanged. The first
    // 64 are enough to find them, and the assertion below guards the indexing in the first case.
    const std::size_t storedData = good.find(entries[0].data.substr(0, 64));
    ASSERT_NE(storedData, std::string::npos);
    // Each change leaves the directory readable and breaks one promise about the data. The flipped
    // byte keeps the length right, so only the CRC can tell. The declared 699999 is one byte short
    // of the real 700000, the smallest possible excess.
    struct Case {
        const char* label;
        std::function<void(std::string&)> spoil;
        const char* expected;
    } cases[] = {
        {"a flipped byte in stored data", [&](std::string& z) { z[storedData + 400000] ^= 0x01; }, "CRC"},
        {"deflated data cut short by its declared compressed size",
         [&](std::string& z) { patchHeaders(z, "comprimido.txt", 18, 20, 1000); }, "danificado"},
        {"stored data longer than declared",
         [&](std::string& z) { declareSize(z, "guardado.bin", 699999); }, "maior que o tamanho registrado"},
    };
    const fs::path again = base / "again";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case spoils a fresh copy of the good archive, so the damage does not add up.
        std::string bytes = good;
        c.spoil(bytes);
        writeFile(zipFile, bytes);
        fs::remove_all(again);
        fs::create_directories(again);
        const auto status = orvek::platform::extractZip(zipFile, again);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        // Entries finished before the failure may stay, so the check is for leftover temporary
        // names and not for an empty folder.
        for (const std::string& entry : listTree(again))
            EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
    }
}

TEST_F(ZipArchiveTest, AnEntryThatInflatesPastItsDeclaredSizeStopsThereAndRefusesTheArchive)
{
    // 16 MiB of zeros deflate to some 16 KiB; the headers then claim 1000 bytes.
    // Alone the entry is streamed to disk; among 64 entries it is held in
    // memory. Either way no more than the declared size may be inflated: the
    // write limit below would catch a streamed entry running past it, and the
    // error names the excess rather than a size found after inflating it all.
    const std::string zeros(16u << 20, '\0');
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "64 entries" : "one entry");
        std::vector<Entry> entries{{"bomba.bin", zeros}};
        // With `many` false the condition fails at once and the archive holds the one entry;
        // otherwise it holds 65.
        for (int i = 0; many && i < 64; ++i)
            entries.push_back({"f" + std::to_string(i) + ".txt", "x"});
        buildZip(zipFile, entries);
        std::string bytes = readFile(zipFile);
        declareSize(bytes, "bomba.bin", 1000);
        writeFile(zipFile, bytes);
        fs::remove_all(dest);
        fs::create_directories(dest);

        FailingFileOperations ops;
        // The limit equals the declared size: writing the 1000 declared bytes is allowed, and
        // going beyond them would give a disk error in place of the message expected below.
        ops.failWritesAfter(1000, "bomba.bin");
        const auto status = orvek::platform::extractZip(zipFile, dest);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find("bomba.bin"), std::string::npos) << status.message();
        EXPECT_NE(status.message().find("maior que o tamanho registrado"), std::string::npos) << status.message();
        EXPECT_FALSE(fs::exists(dest / "bomba.bin"));
        for (const std::string& entry : listTree(dest))
            EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
    }
}

TEST_F(ZipArchiveTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeWriting)
{
    // The sizes add up to 1200, while either file alone would fit in 1000: it is the total that
    // must be compared.
    buildZip(zipFile, {{"a.bin", std::string(600, 'a')}, {"sub/b.bin", std::string(600, 'b')}});
    FailingFileOperations ops;
    ops.setAvailableSpace(1000);
    const auto status = orvek::platform::extractZip(zipFile, dest);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("1200 bytes a descompactar, 1000 livres"), std::string::npos) << status.message();
    // Not even the folder "sub" may have been created.
    EXPECT_TRUE(fs::is_empty(dest));
    // Exactly as much space as needed is enough; a check that refused equality would fail here.
    ops.setAvailableSpace(1200);
    EXPECT_TRUE(orvek::platform::extractZip(zipFile, dest).ok());
}

// Three faults in turn, each in its own block with its own FailingFileOperations, so that one
// block's fault is not still armed in the next. The files left by one block are the starting state
// of the following one.
TEST_F(ZipArchiveTest, AFolderThatRefusesWritesGivesAnErrorAndNoHalfFile)
{
    buildZip(zipFile, {{"a.txt", "a"}, {"trancada/b.txt", std::string(100000, 'b')}});
    {
        FailingFileOperations ops;
        ops.failOn(Op::kCreateFile, "/trancada/");
        const auto status = orvek::platform::extractZip(zipFile, dest);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find("trancada/b.txt"), std::string::npos) << status.message();
        EXPECT_NE(status.message().find("Permission denied"), std::string::npos) << status.message();
        // The folder itself was made before the file was refused, and it stays; is_empty would
        // throw if it were missing.
        EXPECT_TRUE(fs::is_empty(dest / "trancada"));
    }
    {
        FailingFileOperations ops; // the disk fills up half way through
        writeFile(dest / "trancada/b.txt", "anterior");
        // 5000 is well below the entry's 100000 bytes, so the failure comes with part of the data
        // already written, and that part has to be removed.
        ops.failWritesAfter(5000, "b.txt");
        const auto status = orvek::platform::extractZip(zipFile, dest);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find("No space left"), std::string::npos) << status.message();
        EXPECT_EQ(listTree(dest / "trancada"), std::vector<std::string>{"b.txt"});
        EXPECT_EQ(readFile(dest / "trancada/b.txt"), "anterior");
    }
    {
        FailingFileOperations ops; // the rename over a file fails
        // By now the temporary file is complete, so this covers the clean-up after the last step,
        // where the old target must survive as well.
        ops.failOn(Op::kReplace, "b.txt");
        ASSERT_FALSE(orvek::platform::extractZip(zipFile, dest).ok());
        EXPECT_EQ(listTree(dest / "trancada"), std::vector<std::string>{"b.txt"});
        EXPECT_EQ(readFile(dest / "trancada/b.txt"), "anterior");
    }
    // a.txt may be there because files put in place before a failure stay. Listing `base` and not
    // just `dest` also catches anything written beside the target folder.
    const std::vector<std::string> allowed{"a.zip", "dest", "dest/a.txt", "dest/trancada", "dest/trancada/b.txt"};
    for (const std::string& entry : listTree(base))
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), entry), allowed.end())
            << entry << ": nothing is written outside the target, no temporary file is left";
}

// A large file is written by the writer thread while the next blocks are
// inflated; its CRC is checked there, before the rename.
TEST_F(ZipArchiveTest, ALargeFileThatFailsInTheWriterLeavesItsTargetAsItWas)
{
    // Over 700000 bytes, so the limit of 300000 in the first case is reached in the middle of the
    // file.
    std::string big;
    for (int i = 0; i < 150000; ++i)
        big += std::to_string(i * 7919 % 10007) + ";";
    // `arm` sets a fault in the file operations and `spoil` alters the archive; each case uses one
    // and leaves the other empty. The wrong CRC goes into both headers alike, so they agree with
    // each other and only the data contradicts them.
    struct Case {
        const char* label;
        std::function<void(FailingFileOperations&)> arm;
        std::function<void(std::string&)> spoil;
        const char* expected;
    } cases[] = {
        {"the disk fills up", [](FailingFileOperations& ops) { ops.failWritesAfter(300000, "grande.csv"); },
         [](std::string&) {}, "No space left"},
        {"the rename fails", [](FailingFileOperations& ops) { ops.failOn(Op::kReplace, "grande.csv"); },
         [](std::string&) {}, "grande.csv"},
        {"a wrong CRC", [](FailingFileOperations&) {},
         [](std::string& z) { patchHeaders(z, "grande.csv", 14, 16, 0x12345678); }, "CRC incorreto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        buildZip(zipFile, {{"antes.txt", "a"}, {"grande.csv", big}, {"depois.txt", "d"}});
        std::string bytes = readFile(zipFile);
        c.spoil(bytes);
        writeFile(zipFile, bytes);
        // writeFile creates the folder again along with the old grande.csv.
        fs::remove_all(dest);
        writeFile(dest / "grande.csv", "versão anterior");
        FailingFileOperations ops;
        c.arm(ops);
        const auto status = orvek::platform::extractZip(zipFile, dest);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find("entrada \"grande.csv\""), std::string::npos) << status.message();
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        // The entry before the failing one is in place and the one after it is absent: a failure
        // in the writer must also stop what follows.
        EXPECT_EQ(listTree(dest), (std::vector<std::string>{"antes.txt", "grande.csv"}));
        EXPECT_EQ(readFile(dest / "grande.csv"), "versão anterior");
    }
}

TEST_F(ZipArchiveTest, ManyFilesAreSharedOutAndAllArrive)
{
    std::vector<Entry> entries;
    // Entry i goes to folder d(i % 7) with i * 13 bytes of one letter, so f0.txt is empty and
    // d3/f10.txt holds 130 times 'k'. Each file's content can be worked out from its number.
    for (int i = 0; i < 300; ++i)
        entries.push_back({"d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt", std::string(i * 13, 'a' + i % 26)});
    entries.push_back({"D5/F5.TXT", "the later entry wins"}); // meets d5/f5.txt, ignoring case
    buildZip(zipFile, entries);
    ASSERT_TRUE(orvek::platform::extractZip(zipFile, dest).ok());
    // 300 files and 7 folders; D5/F5.TXT adds neither a file nor a folder of its own.
    EXPECT_EQ(listTree(dest).size(), 307u);
    EXPECT_EQ(readFile(dest / "d3/f10.txt"), std::string(130, 'a' + 10));
    EXPECT_EQ(readFile(dest / "d5/f5.txt"), "the later entry wins");

    // A folder that refuses writes half way through: the writers stop, the
    // error names an entry of that folder, and no temporary file is left.
    const fs::path again = base / "again";
    fs::create_directories(again);
    FailingFileOperations ops;
    ops.failOn(Op::kCreateFile, "/d3/");
    const auto status = orvek::platform::extractZip(zipFile, again);
    ASSERT_FALSE(status.ok());
    // Which file of d3 is refused first is left open, so only the folder part of the name is
    // checked.
    EXPECT_NE(status.message().find("entrada \"d3/"), std::string::npos) << status.message();
    EXPECT_TRUE(fs::is_empty(again / "d3"));
    for (const std::string& entry : listTree(again))
        EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
}

TEST_F(ZipArchiveTest, AStopRequestEndsTheUnpackBetweenTwoFiles)
{
    // 200 small files go through the writer thread, 10 are written by the reader itself.
    for (int quantos : {200, 10}) {
        // The two rounds take different paths through the unpacker, so the trace tells which one
        // failed.
        SCOPED_TRACE(quantos);
        fs::remove_all(dest);
        fs::create_directories(dest);
        std::vector<Entry> entries;
        for (int i = 0; i < quantos; ++i)
            entries.push_back({"f" + std::to_string(i) + ".txt", std::string(100 + i, 'x')});
        buildZip(zipFile, entries);
        FailingFileOperations ops;
        // The stop comes while the 6th file is being created.
        ops.beforeEachCall([](int, Op op, const fs::path& path) {
            // The 'f' right before the 5 keeps f15.txt or f105.txt from matching. A search within
            // the path, and not a comparison of the whole name, also matches a temporary name that
            // contains the target's.
            if (op == Op::kCreateFile && path.string().find("f5.txt") != std::string::npos)
                orvek::platform::requestStop();
        });
        const auto status = orvek::platform::extractZip(zipFile, dest);
        // The request is global to the process, so it is withdrawn before any assertion can leave
        // the test; otherwise later rounds and tests would start already stopped.
        orvek::platform::resetStopRequest();
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find("parada solicitada"), std::string::npos) << status.message();
        const std::vector<std::string> escritos = listTree(dest);
        EXPECT_LT(escritos.size(), static_cast<size_t>(quantos));
        for (const std::string& entry : escritos) {
            EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry << ": no temporary file is left";
            // stoi stops at the dot: "f12.txt" without its first letter gives 12, whose file must
            // hold 112 bytes.
            const int i = std::stoi(entry.substr(1));
            EXPECT_EQ(readFile(dest / entry), std::string(100 + i, 'x')) << entry << " is whole";
        }
    }
}

} // namespace

namespace {

// The top-level files of a package, unpacked straight to names the caller
// gives: only plain files at the top (folders, their entries and hidden names
// are left out), two spellings of one name are one file (the later entry's
// bytes, the first spelling), each written with the mode and time asked,
// and a bad entry anywhere, or damaged data, refuses or fails the package.
TEST_F(ZipArchiveTest, TopLevelFilesGoStraightToTheNamesTheCallerGives)
{
    const fs::path zip = base / "pacote.zip";
    buildZip(zip, {{"PDV.exe", "pdv novo", ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0755) << 16, 1700000000},
                   {"sub/", ""},
                   {"sub/interno.dll", "fica no zip"},
                   {".oculto", "não"},
                   {"Lib.DLL", "primeira"},
                   {"grande.bin", noise(700 << 10, 7)},
                   {"lib.dll", "segunda"}});
    auto opened = orvek::platform::ZipTopLevelFiles::open(zip);
    ASSERT_TRUE(opened.ok()) << opened.status();
    // Refers into `opened`, which must outlive it, as must the name views taken from it.
    orvek::platform::ZipTopLevelFiles& files = opened.value();
    std::vector<std::string> names;
    // Joins each name with 1 if any execute bit is set, 0 if none, so one comparison covers
    // selection, order, spelling and mode.
    for (std::size_t k = 0; k < files.size(); ++k)
        names.push_back(std::string(files.name(k)) + " " + std::to_string(files.mode(k) & 0111 ? 1 : 0));
    // Seven entries leave three files: "sub/", its content and ".oculto" drop out, and "lib.dll"
    // is folded into "Lib.DLL", which keeps its first position.
    EXPECT_EQ(names, (std::vector<std::string>{"PDV.exe 1", "Lib.DLL 0", "grande.bin 0"}));

    fs::create_directories(dest);
    // Index k must mean the same file in name(), mode() and extract(), since the target name is
    // built from it: file 1 goes to ".Lib.DLL.novo".
    const auto staged = [&](std::size_t k) { return dest / ("." + std::string(files.name(k)) + ".novo"); };
    // 0750 and 0600 differ from the entries' own 0755 and 0644, which shows that the caller's mode
    // is the one applied.
    ASSERT_TRUE(files.extract([&](std::size_t k) {
                         return orvek::platform::ZipTopLevelFiles::Staged{staged(k).string(), k == 0 ? 0750u : 0600u};
                     }).ok());
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{".Lib.DLL.novo", ".PDV.exe.novo", ".grande.bin.novo"}));
    EXPECT_EQ(readFile(staged(1)), "segunda");
    EXPECT_EQ(readFile(staged(2)), noise(700 << 10, 7));
    EXPECT_EQ(unsigned(fs::status(staged(0)).permissions()) & 0777u, 0750u);
    // Compared exactly, unlike the DOS times above: 1700000000 is even, so a two-second step loses
    // nothing.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(staged(0)))),
              1700000000);
    // The names must be new: a second unpack to them fails and leaves them as they are.
    EXPECT_FALSE(files.extract([&](std::size_t k) {
                          return orvek::platform::ZipTopLevelFiles::Staged{staged(k).string(), 0644u};
                      }).ok());
    EXPECT_EQ(readFile(staged(1)), "segunda");

    // A '..' in a sub-folder refuses the package, though nothing there would be written.
    buildZip(zip, {{"PDV.exe", "x"}, {"sub/../../fora.exe", "x"}});
    auto refused = orvek::platform::ZipTopLevelFiles::open(zip);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.status().message().find("sub/../../fora.exe"), std::string::npos) << refused.status();

    // Damaged data: the file being written is removed, the error names the entry.
    std::vector<Entry> entries{{"a.txt", "primeiro"}, {"b.txt", std::string(5000, 'b')}};
    buildZip(zip, entries);
    std::string bytes = readFile(zip);
    // Searching from byte 4 skips the signature of the first local header at byte 0 and finds that
    // of the second entry, b.txt.
    const std::size_t at = bytes.find("PK\x03\x04", 4);
    bytes[at + 30 + 5 + 20] ^= 0x55; // inside b.txt's deflated data
    writeFile(zip, bytes);
    fs::remove_all(dest);
    fs::create_directories(dest);
    // Opening succeeds because it reads just the directory; spoiled data can only come to light in
    // extract.
    auto damaged = orvek::platform::ZipTopLevelFiles::open(zip);
    ASSERT_TRUE(damaged.ok()) << damaged.status();
    const auto status = damaged.value().extract([&](std::size_t k) {
        return orvek::platform::ZipTopLevelFiles::Staged{(dest / (std::to_string(k) + ".novo")).string(), 0644u};
    });
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("entrada \"b.txt\""), std::string::npos) << status;
    // a.txt was written as 0.novo before the failure and is left for the caller to delete; the
    // unfinished 1.novo is gone.
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"0.novo"}));
}

} // namespace
