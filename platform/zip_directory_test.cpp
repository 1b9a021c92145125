// Tests of the kit's own ZIP directory reader: what it reads against what
// libzip reads from the same archives, and archives made to mislead it.
#include "platform/zip_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/zip_archive.h"
#include "testing/scoped_orvek_root.h"
#include "testing/test_files.h"

namespace {
namespace fs = std::filesystem;
using orvek::platform::ZipDirectory;
using orvek::platform::Status;
using orvek::platform::ZipDirectoryEntry;
using orvek::testing::readFile;

// Appends the low 16 bits of `v`, low byte first, as ZIP stores its numbers; higher bits are
// dropped without a word. 0x5A21 goes out as the bytes 21 5A.
void put16(std::string& s, std::uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
// Low half first, so the signature 0x02014b50 comes out as the text "PK\x01\x02". The tests search
// for that text to find a directory record.
void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
void put64(std::string& s, std::uint64_t v)
{
    put32(s, std::uint32_t(v));
    put32(s, std::uint32_t(v >> 32));
}
// Overwrites two bytes in place and never lengthens the string, so `at + 1` must already lie
// inside it. Being the same length, a patched archive keeps its other offsets valid.
void set16(std::string& s, std::size_t at, std::uint32_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
void set32(std::string& s, std::size_t at, std::uint32_t v)
{
    set16(s, at, v & 0xFFFF);
    set16(s, at + 2, v >> 16);
}
// zlib's CRC-32 started from 0, the checksum ZIP records for an entry's data and the Unicode Path
// field for the raw name.
std::uint32_t crcOf(const std::string& s) { return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()))); }
// One extra field: id, length of the data, data. extraField(0xCAFE, "ab") is FE CA 02 00 61 62,
// six bytes; the four-byte head counts when a test cuts a field short.
std::string extraField(std::uint16_t id, const std::string& data)
{
    std::string s;
    put16(s, id);
    put16(s, std::uint32_t(data.size()));
    return s + data;
}
// An Info-ZIP Unicode Path field for `raw`, naming it `unicode`.
std::string unicodePath(const std::string& raw, const std::string& unicode, std::uint8_t version = 1, std::uint32_t crcXor = 0)
{
    std::string data(1, char(version));
    put32(data, crcOf(raw) ^ crcXor);
    return extraField(0x7075, data + unicode);
}

// An entry written by hand, stored: the fields a hostile or odd tool may set.
struct RawEntry {
    std::string name;
    std::string data;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::string centralExtra{};
    std::uint16_t madeBy = 0x031E; // Unix
    // The upper 16 bits hold the Unix mode: a regular file with 0644 is 0x81A4, giving 0x81A40000.
    // entryMode shifts it back down by 16 to read the permissions.
    std::uint32_t attributes = std::uint32_t(S_IFREG | 0644) << 16;
    bool zip64 = false; // sizes and offset in ZIP64 fields only
};

// Writes the archive: local headers and data, the central directory, a ZIP64
// end record and locator when `zip64End`, the end record and `comment`.
std::string rawZip(const std::vector<RawEntry>& entries, const std::string& comment = "", bool zip64End = false)
{
    std::string out, central;
    for (const RawEntry& e : entries) {
        // Taken before the local header is appended, so it is where this entry's header starts;
        // the directory record points there.
        const std::uint64_t at = out.size();
        const std::uint32_t crc = crcOf(e.data);
        std::string local64, central64;
        // ZIP64 data has a fixed order: size, compressed size, offset. The local field is built
        // from the two sizes (16 bytes) before the offset is added for the directory's field (24
        // bytes).
        if (e.zip64) {
            std::string sizes;
            put64(sizes, e.data.size());
            put64(sizes, e.data.size());
            local64 = extraField(0x0001, sizes);
            put64(sizes, at);
            central64 = extraField(0x0001, sizes);
        }
        // All ones in a 32-bit field sends the reader to the ZIP64 field for the value. The same
        // number serves as compressed and full size, since the data is written as given.
        const std::uint32_t size32 = e.zip64 ? 0xFFFFFFFF : std::uint32_t(e.data.size());
        put32(out, 0x04034b50);
        put16(out, 45);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0x6000); // 12:00:00
        // The year counts from 1980 in the top seven bits, then four bits of month and five of
        // day: 45 << 9 | 1 << 5 | 1 is 0x5A21.
        put16(out, 0x5A21); // 2025-01-01
        put32(out, crc);
        put32(out, size32);
        put32(out, size32);
        put16(out, std::uint32_t(e.name.size()));
        put16(out, std::uint32_t(local64.size()));
        // `centralExtra` is left out of the local header, so a Unicode Path field can be found
        // only in the directory record.
        out += e.name + local64 + e.data;

        const std::string extra = central64 + e.centralExtra;
        // Records gather in their own string while the local entries are written, because the
        // directory follows all the data. Its fixed part is 46 bytes; tests patch it by offset:
        // CRC at 16, compressed size at 20, size at 24, name length at 28, local header offset at
        // 42.
        put32(central, 0x02014b50);
        put16(central, e.madeBy);
        put16(central, 45);
        put16(central, e.flags);
        put16(central, e.method);
        put16(central, 0x6000);
        put16(central, 0x5A21);
        put32(central, crc);
        put32(central, size32);
        put32(central, size32);
        put16(central, std::uint32_t(e.name.size()));
        put16(central, std::uint32_t(extra.size()));
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, e.attributes);
        put32(central, e.zip64 ? 0xFFFFFFFF : std::uint32_t(at));
        central += e.name + extra;
    }
    const std::uint64_t centralAt = out.size();
    out += central;
    if (zip64End) {
        const std::uint64_t recordAt = out.size();
        put32(out, 0x06064b50);
        // The length of the rest of this record, without the signature and this field: 2 + 2 + 4 +
        // 4 and four numbers of 8 bytes make 44.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries.size());
        put64(out, entries.size());
        put64(out, central.size());
        put64(out, centralAt);
        // The locator sits right before the ordinary end record and gives the offset of the ZIP64
        // one.
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordAt);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put32(out, 0); // disks
    // With a ZIP64 end record the counts, size and offset here are all ones, so a reader must take
    // them from the ZIP64 record.
    put16(out, zip64End ? 0xFFFF : std::uint32_t(entries.size()));
    put16(out, zip64End ? 0xFFFF : std::uint32_t(entries.size()));
    put32(out, zip64End ? 0xFFFFFFFF : std::uint32_t(central.size()));
    put32(out, zip64End ? 0xFFFFFFFF : std::uint32_t(centralAt));
    // Without a comment the end record is exactly 22 bytes, which is why tests find it at size() -
    // 22. Within it the counts are at 8 and 10, the directory's size at 12 and its offset at 16.
    put16(out, std::uint32_t(comment.size()));
    return out + comment;
}

// What both readers say of an entry, side by side.
struct Seen {
    std::string name;
    std::uint64_t size, compressedSize;
    std::uint32_t crc;
    std::uint16_t method;
    bool encrypted;
    time_t mtime;
    std::uint8_t opsys;
    std::uint32_t attributes;
    bool operator==(const Seen&) const = default;
};
// GoogleTest prints the entries with this when a comparison fails. `opsys` is cast to int because
// an 8-bit integer would be printed as a character.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "\"" << s.name << "\" " << s.size << "/" << s.compressedSize << " crc " << s.crc << " method "
              << s.method << (s.encrypted ? " encrypted" : "") << " mtime " << s.mtime << " opsys " << int(s.opsys)
              << " attributes " << s.attributes;
}

// libzip's reading, as the unpacking had it: zip_get_name with the guess of
// encodings, zip_stat and the external attributes; nullopt when it refuses.
std::optional<std::vector<Seen>> libzipSees(const fs::path& file)
{
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (za == nullptr)
        return std::nullopt;
    std::vector<Seen> out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes);
        // The text belongs to the open archive, so it is copied into `out` before zip_discard. A
        // name libzip cannot give is recorded as "".
        const char* name = zip_get_name(za, zip_uint64_t(i), 0);
        out.push_back({name != nullptr ? name : "", st.size, st.comp_size, st.crc, st.comp_method,
                       st.encryption_method != ZIP_EM_NONE, st.mtime, opsys, attributes});
    }
    // Closes the archive without writing anything back.
    zip_discard(za);
    return out;
}

// The kit's counterpart of libzipSees. A failure met during the walk is returned in place of the
// entries gathered so far, so a half-read directory never passes as a result.
orvek::platform::Result<std::vector<Seen>> kitSees(const fs::path& file)
{
    auto archive = ZipDirectory::open(file);
    if (!archive)
        return archive.status();
    std::vector<Seen> out;
    Status walked = archive.value().forEachEntry([&](const ZipDirectoryEntry& e) {
        // Bit 0 of the flags marks an encrypted entry; it is compared with libzip's encryption
        // method being other than none.
        out.push_back({e.name, e.size, e.compressedSize, e.crc, e.method, (e.flags & 1) != 0, e.mtime, e.opsys,
                       e.externalAttributes});
        return Status();
    });
    if (!walked.ok())
        return walked;
    return out;
}

class ZipDirectoryTest : public ::testing::Test {
protected:
    orvek::testing::ScopedOrvekRoot root{false};
    // Initialised from `root`, and `zipFile` from this, so the three must stay declared in this
    // order.
    fs::path base = root.root() / "work";
    fs::path zipFile = base / "a.zip";
    void SetUp() override { fs::create_directories(base / "dest"); }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a reader opens it. Each call replaces the former archive.
    void write(const std::string& bytes) { std::ofstream(zipFile, std::ios::binary | std::ios::trunc) << bytes; }
    // Runs a shell command inside the work folder and gives the status from std::system, 0 when
    // the command succeeded.
    int run(const std::string& command) { return std::system(("cd '" + base.string() + "' && " + command).c_str()); }
};

TEST_F(ZipDirectoryTest, ReadsEveryEntryAsLibzipDoes)
{
    std::string high, control;
    // Counted in an int: an 8-bit counter could never pass 0xFF and the loop would not end. The
    // name holds each of the 128 high bytes once.
    for (int c = 0x80; c <= 0xFF; ++c)
        high += char(c);
    // The first byte is a NUL, so this name must be handled by its length and not as a C string;
    // rawZip writes name.size() bytes.
    for (int c = 0; c < 0x20; ++c)
        control += char(c);
    control += "\x7F.txt";
    const std::string cp437 = "a\x87\x84o.txt"; // "ação.txt" in code page 437
    const std::string utf8 = "a\xC3\xA7\xC3\xA3o.txt";
    struct Case {
        const char* label;
        // Run in the loop and not when the table is built, since every case writes the same a.zip.
        // An ASSERT inside leaves only the lambda, not the test.
        std::function<void()> make;
    } cases[] = {
        {"the zip command: extra fields, a comment, an odd second, a folder, a streamed entry",
         [&] {
             fs::create_directories(base / "src/pasta");
             std::ofstream(base / "src/pasta/texto.txt") << std::string(5000, 'x');
             std::ofstream(base / "src/prog") << "#!/bin/sh\n";
             fs::permissions(base / "src/prog", fs::perms(0755));
             // The zip command adds to an archive that exists, so one left by an earlier case
             // would mix its entries in.
             fs::remove(zipFile);
             // An odd second: the extended timestamp field holds it, the DOS time cannot.
             ASSERT_EQ(run("cd src && touch -d @1636708531 prog && zip -q -r ../a.zip pasta prog && "
                           "echo streamed | zip -q ../a.zip - && "
                           "echo 'um comentário' | zip -q -z ../a.zip"),
                       0);
         }},
        {"libzip's own, DOS attributes and a stored entry",
         [&] {
             int err = 0;
             zip_t* za = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
             // zip_source_buffer keeps a pointer and does not copy, and libzip reads the bytes
             // only in zip_close, so `data` must live until then.
             const std::string data(3000, 'y');
             for (const char* name : {"um.txt", "dois/tres.bin"}) {
                 const zip_int64_t i = zip_file_add(za, name, zip_source_buffer(za, data.data(), data.size(), 0), 0);
                 zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_DOS, 0x21);
                 zip_file_set_mtime(za, zip_uint64_t(i), 1636708531, 0);
             }
             // Index 1 is the second file added, as ZIP_TRUNCATE started from an empty archive.
             // The first keeps the default compression, so both kinds are compared.
             zip_set_file_compression(za, 1, ZIP_CM_STORE, 0);
             ASSERT_EQ(zip_close(za), 0);
         }},
        {"names in code page 437, with control bytes, and UTF-8 without the flag",
         [&] { write(rawZip({{high, "a"}, {control, "b"}, {cp437, "c"}, {utf8, "d"}, {"\xC3", "e"}})); }},
        {"the UTF-8 flag", [&] { write(rawZip({{utf8, "a", 0x0800}})); }},
        {"the UTF-8 flag on bytes that are not UTF-8", [&] { write(rawZip({{cp437, "a", 0x0800}})); }},
        {"Unicode Path fields: used, of a wrong CRC, of another version, not UTF-8, on a flagged name",
         [&] {
             // Only the first field meets every condition for use. The others fail one each: the
             // CRC, the version, the name's UTF-8, and last the flag, which already declares the
             // raw name to be UTF-8.
             write(rawZip({{cp437, "a", 0, 0, unicodePath(cp437, utf8)},
                           {cp437 + "1", "b", 0, 0, unicodePath(cp437 + "1", "x1.txt", 1, 1)},
                           {cp437 + "2", "c", 0, 0, unicodePath(cp437 + "2", "x2.txt", 2)},
                           {cp437 + "3", "d", 0, 0, unicodePath(cp437 + "3", "\x87.txt")},
                           {"e.txt", "e", 0x0800, 0, unicodePath("e.txt", utf8)}}));
         }},
        {"ZIP64 fields and end record",
         [&] { write(rawZip({{"grande.bin", std::string(1000, 'g'), 0, 0, "", 0x031E, 0, true}, {"b", "b"}}, "", true)); }},
        {"methods, encryption and a data descriptor as declared",
         [&] { write(rawZip({{"bz.txt", "x", 0, 12}, {"secreto.txt", "x", 1}, {"depois.txt", "x", 8}})); }},
        {"padding after the extra fields", [&] { write(rawZip({{"p.txt", "x", 0, 0, extraField(0xCAFE, "ab") + std::string(2, '\0')}})); }},
        {"a size of 0xFFFFFFFF without a ZIP64 field", [&] {
             std::string z = rawZip({{"big", "x"}});
             // Offset 24 of the directory record is the full size. With no ZIP64 field to turn to,
             // the outcome is whatever libzip makes of it.
             set32(z, z.find("PK\x01\x02") + 24, 0xFFFFFFFF);
             write(z);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.make();
        const auto expected = libzipSees(zipFile);
        const auto seen = kitSees(zipFile);
        // libzip sets the expectation: where it refuses an archive the kit must refuse too, and
        // where it reads one the entries must be equal, in the same order.
        if (!expected) {
            EXPECT_FALSE(seen.ok()) << "libzip refuses the archive";
            continue;
        }
        // Must stop the test on failure, because the next line takes the value out of `seen`.
        ASSERT_TRUE(seen.ok()) << seen.status();
        EXPECT_EQ(*seen, *expected);
    }
}

TEST_F(ZipDirectoryTest, MisleadingArchivesAreRefusedNamingTheArchive)
{
    const std::vector<RawEntry> entries{{"um.txt", "primeiro"}, {"dois.txt", "segundo"}};
    // The local entries take 44 and 45 bytes, so the directory starts at 89. Its records take 52
    // and 54 bytes, the end record starts at 195 and the whole is 217 bytes; the cuts and patches
    // below fall within these.
    const std::string good = rawZip(entries);
    const std::size_t central = good.find("PK\x01\x02"), end = good.size() - 22;
    struct Case {
        const char* label;
        std::function<std::string()> bytes;
        const char* expected;
    } cases[] = {
        {"empty file", [] { return std::string(); }, "arquivo vazio"},
        {"cut in a local header", [&] { return good.substr(0, 20); }, "não encontrado"},
        {"cut in the data", [&] { return good.substr(0, 40); }, "não encontrado"},
        {"cut in the central directory", [&] { return good.substr(0, central + 30); }, "não encontrado"},
        {"cut in the end record", [&] { return good.substr(0, end + 12); }, "não encontrado"},
        {"directory offset past the end", [&] { auto z = good; set32(z, end + 16, 1u << 30); return z; }, "não encontrado"},
        {"directory size past the end record", [&] { auto z = good; set32(z, end + 12, 1000); return z; }, "não encontrado"},
        {"a record's name running past the directory",
         [&] { auto z = good; set16(z, good.rfind("PK\x01\x02") + 28, 0xFFFF); return z; }, "além do seu fim"},
        {"a record with a bad signature", [&] { auto z = good; z[good.rfind("PK\x01\x02") + 2] = 9; return z; }, "inválido"},
        {"65,535 entries declared in a short directory",
         [&] { auto z = good; set16(z, end + 8, 0xFFFF); set16(z, end + 10, 0xFFFF); return z; }, "não comporta"},
        {"two entries declared, one there",
         [&] {
             // A long extra field: room for two records, one there.
             auto z = rawZip({{"um.txt", "primeiro", 0, 0, extraField(0xCAFE, std::string(100, 'x'))}});
             // The extra field makes the one record 46 + 6 + 104 = 156 bytes, more than two bare
             // records of 46. The count thus passes a check against the directory's size and fails
             // only when the records are walked.
             set16(z, z.size() - 22 + 8, 2);
             set16(z, z.size() - 22 + 10, 2);
             return z;
         },
         "tem 1 entradas, e não as 2"},
        {"one entry declared, two there",
         [&] { auto z = good; set16(z, end + 8, 1); set16(z, end + 10, 1); return z; }, "mais entradas que as 1 declaradas"},
        {"a huge ZIP64 count in a short directory",
         [&] {
             auto z = rawZip(entries, "", true);
             // Bytes 24 to 39 of the ZIP64 end record are its two counts. Both get the same huge
             // value, so they agree with each other and only the directory's size can disprove
             // them.
             z.replace(z.find("PK\x06\x06") + 24, 16, std::string(16, '\x7F'));
             return z;
         },
         "não comporta"},
        {"several disks", [&] { auto z = good; set16(z, end + 4, 1); return z; }, "vários volumes"},
        {"a ZIP64 field too short: the size is full, the field holds four bytes",
         [] {
             std::string z = rawZip({{"x", "x", 0, 0, extraField(0x0001, "abcd")}});
             // The full size now points to the ZIP64 field, which needs eight bytes for it and has
             // the four of "abcd".
             set32(z, z.find("PK\x01\x02") + 24, 0xFFFFFFFF);
             return z;
         },
         "ZIP64 incompleto"},
        {"an extra field running past its area",
         [&] { return rawZip({{"x", "x", 0, 0, extraField(0xCAFE, "abcd").substr(0, 6)}}); }, "campo extra inválido"},
        {"a flagged name that is not UTF-8", [&] { return rawZip({{"\xFF.txt", "x", 0x0800}}); }, "nome UTF-8 inválido"},
        {"a local header with a bad signature", [&] { auto z = good; z[2] = 9; return z; }, "cabeçalho local inválido"},
        {"a local name length past the end", [&] { auto z = good; set16(z, 26, 0xFFFF); return z; }, "além do diretório central"},
        {"local data over the central directory",
         [&] { auto z = good; set32(z, central + 42, std::uint32_t(central - 10)); return z; },
         "fora do arquivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.bytes());
        const auto status = orvek::platform::extractZip(zipFile, base / "dest");
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find("arquivo ZIP inválido ou danificado \"" + zipFile.string() + "\""),
                  std::string::npos)
            << status.message();
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        // Refused with nothing written, which also leaves the folder empty for the next case.
        EXPECT_TRUE(fs::is_empty(base / "dest"));
    }
}

TEST_F(ZipDirectoryTest, UnpacksOddButSoundArchives)
{
    struct Case {
        const char* label;
        // In the comment case, 34 bytes follow the first false signature, enough for a whole end
        // record. Its comment length would read 0x0101, or 257, with only 16 bytes left, so it
        // does not fit the file; the second has nothing after it.
        std::string bytes;
        std::vector<std::string> files;
    } cases[] = {
        {"no entries (22 bytes)", rawZip({}), {}},
        {"ZIP64 throughout", rawZip({{"a/grande.bin", std::string(70000, 'g'), 0, 0, "", 0x031E, 0, true}}, "", true),
         {"a", "a/grande.bin"}},
        {"a comment holding an end record's signature",
         rawZip({{"um.txt", "1"}}, "PK\x05\x06" + std::string(30, '\x01') + "PK\x05\x06"), {"um.txt"}},
        {"a name from its Unicode Path field",
         rawZip({{"a\x87\x84o.txt", "c", 0, 0, unicodePath("a\x87\x84o.txt", "a\xC3\xA7\xC3\xA3o.txt")}}),
         {"a\xC3\xA7\xC3\xA3o.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // These cases do unpack, so the files of the one before must go or they would show up in
        // `found`.
        fs::remove_all(base / "dest");
        fs::create_directories(base / "dest");
        write(c.bytes);
        const auto status = orvek::platform::extractZip(zipFile, base / "dest");
        ASSERT_TRUE(status.ok()) << status;
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(base / "dest"))
            found.push_back(fs::relative(e.path(), base / "dest").string());
        // A directory iterator gives no fixed order, so the paths are sorted, and each case lists
        // its files sorted. Folders are listed too, hence "a" beside "a/grande.bin".
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.files);
    }
    // Relies on the Unicode Path case being the last in the table, as its files are still in the
    // folder.
    EXPECT_EQ(readFile(base / "dest/a\xC3\xA7\xC3\xA3o.txt"), "c");

    // The zip command writes a piped entry with a ZIP64 field in its local header.
    fs::remove(zipFile);
    ASSERT_EQ(run("printf 'pelo cano' | zip -q a.zip -"), 0);
    ASSERT_TRUE(orvek::platform::extractZip(zipFile, base / "dest").ok());
    EXPECT_EQ(readFile(base / "dest/-"), "pelo cano");
}

TEST_F(ZipDirectoryTest, EntriesTheKitCannotUnpackAreRefusedBeforeWriting)
{
    struct Case {
        RawEntry entry;
        const char* expected;
    } cases[] = {
        {{"secreto.txt", "x", 1}, "entrada \"secreto.txt\" recusada: criptografada"},
        {{"bz.txt", "x", 0, 12}, "entrada \"bz.txt\" recusada: método de compressão 12 não suportado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A sound entry goes first, so an unpacker that wrote files as it met them would leave
        // antes.txt behind. The empty folder shows that the whole directory is checked beforehand.
        write(rawZip({{"antes.txt", "a"}, c.entry}));
        const auto status = orvek::platform::extractZip(zipFile, base / "dest");
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        EXPECT_TRUE(fs::is_empty(base / "dest"));
    }
}

// 23 directory records naming one deflated block of 8 MiB (9 KB of archive
// that would unpack to 184 MiB), and an entry whose local header lies inside
// the data of the entry before it: refused before anything is written.
TEST_F(ZipDirectoryTest, EntriesSharingTheirDataAreRefusedBeforeWriting)
{
    const std::string plain(8u << 20, 'z');
    std::string deflated(compressBound(uLong(plain.size())), '\0');
    {
        z_stream z{};
        // Negative window bits give raw deflate data without zlib's header and trailer, the form
        // ZIP entries hold.
        ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        z.avail_in = uInt(plain.size());
        z.next_out = reinterpret_cast<Bytef*>(deflated.data());
        z.avail_out = uInt(deflated.size());
        // One call has to take all the input: Z_STREAM_END comes only if the output buffer was
        // large enough for everything.
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        // Cuts the buffer to the bytes produced; the count is read before deflateEnd releases the
        // stream.
        deflated.resize(z.total_out);
        deflateEnd(&z);
    }
    // The one block, then `copies` directory records all naming it.
    const auto sharedBlock = [&](int copies) {
        std::string z = rawZip({{"bloco.txt", deflated, 0, 8}});
        const std::size_t central = z.find("PK\x01\x02");
        // With a single entry, all that lies between the data and the 22-byte end record is its
        // one directory record.
        std::string record = z.substr(central, z.size() - 22 - central);
        // rawZip took the size and CRC from the deflated bytes it was given, so the directory
        // record is corrected to those of the inflated text. The local header keeps the former
        // figures.
        set32(record, 24, std::uint32_t(plain.size())); // the size inflated
        set32(record, 16, crcOf(plain));
        std::string out = z.substr(0, central), directory;
        for (int k = 0; k < copies; ++k)
            directory += record;
        out += directory;
        put32(out, 0x06054b50);
        put32(out, 0);
        // The counts match the records really there, so the archive passes the count checks and is
        // left to be refused for its shared data.
        put16(out, std::uint32_t(copies));
        put16(out, std::uint32_t(copies));
        put32(out, std::uint32_t(directory.size()));
        put32(out, std::uint32_t(central));
        put16(out, 0);
        return out;
    };
    // Two sound entries, the first's recorded compressed size stretched over the second's header.
    const auto headerInsideData = [&] {
        std::string z = rawZip({{"um.txt", "primeiro"}, {"dois.txt", "segundo"}});
        // Extents::check then has the first entry reach from 0 to 30 + 60 = 90, while the second
        // one's header starts at 44.
        set32(z, z.find("PK\x01\x02") + 20, 60);
        return z;
    };
    struct Case {
        const char* label;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"23 records, one block", sharedBlock(23), "entrada \"bloco.txt\" recusada: seus dados se sobrepõem"},
        {"a local header inside the data before it", headerInsideData(),
         "entrada \"dois.txt\" recusada: seus dados se sobrepõem aos da entrada \"um.txt\""},
    };
    // Keeps the first case what it is meant to be, a tiny archive standing for 184 MiB; it must
    // stay first in the table.
    ASSERT_LT(cases[0].bytes.size(), 12000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.bytes);
        const auto status = orvek::platform::extractZip(zipFile, base / "dest");
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        EXPECT_TRUE(fs::is_empty(base / "dest"));
    }
    // One record of the block unpacks: the refusal is of the sharing, not of the block.
    write(sharedBlock(1));
    ASSERT_TRUE(orvek::platform::extractZip(zipFile, base / "dest").ok());
    // The full 8 MiB come out, the size taken from the directory record.
    EXPECT_EQ(fs::file_size(base / "dest/bloco.txt"), plain.size());
}

} // namespace
