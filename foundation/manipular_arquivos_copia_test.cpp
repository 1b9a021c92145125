// Tests of the copy modes, renaming and deletion with retries, with files "in
// use" played by a file-operations seam that refuses to delete them.
#include "foundation/manipular_arquivos_copia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>

#include "platform/date_time.h"
#include "testing/failing_file_operations.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::FailingFileOperations;
using orvek::testing::readFile;
using Op = FailingFileOperations::Op;

// Source and destination share the name prog.exe but lie in separate folders, so the destination
// folder can be compared whole without the source showing up in it.
const std::string kOrigem = "C:\\T\\novo\\prog.exe";
const std::string kDestino = "C:\\T\\prog\\prog.exe";
// Has to equal NomeArquivoOld(kDestino): the table seeds this file as the existing backup and
// expects its path in the error texts.
const std::string kOld = "C:\\T\\prog\\prog.old";

// The date-time counts days, so taking off 25569 moves the zero to 1970 and 86400 turns days into
// seconds, in local time like the stamp in the backup name. The 1e-6 keeps a whole second that the
// floating-point product left slightly low from being floored to the second before.
long long stampNow() { return (long long)std::floor((orvek::platform::nowDateTime() - 25569.0) * 86400.0 + 1e-6); }

// The files of the destination folder and their contents; a stamped backup
// shows as "prog-<stamp>.old" and its stamp must lie in [from, to].
std::map<std::string, std::string> folderContents(const fs::path& folder, long long from, long long to)
{
    std::map<std::string, std::string> out;
    // A missing folder reads as an empty map, so a caller can compare it like an empty folder
    // instead of getting an exception from the iterator.
    if (!fs::exists(folder))
        return out;
    // The hyphen and at least one digit are required, so the plain backup prog.old keeps its own
    // name in the result.
    const std::regex stamped("prog-([0-9]+)\\.old");
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        std::smatch m;
        if (std::regex_match(name, m, stamped)) {
            const long long s = std::stoll(m[1]);
            // A stamp outside the range is reported but does not stop the listing; the name is
            // still normalised and the map comparison goes on.
            EXPECT_TRUE(s >= from && s <= to) << name << " not in [" << from << ", " << to << "]";
            // Replacing the digits gives the expected maps a fixed key. Two stamped backups in one
            // folder would fall on this key and show as one entry.
            name = "prog-<stamp>.old";
        }
        out[name] = readFile(e.path());
    }
    return out;
}

// One row of the table: the files present at the start, the operations that refuse, and the error,
// folder content and pause total expected afterwards.
struct ModeCase {
    const char* label;
    TModoCopia mode;
    bool destinoExiste;
    bool oldExiste;
    // Several pairs may be combined in a row: refusing both kRemove and kMove for one name plays a
    // file that can be neither deleted nor set aside.
    std::vector<std::pair<Op, std::string>> failures; // kRemove: the file is in use
    std::string error;                                 // "" when the copy succeeds
    std::map<std::string, std::string> after;          // the destination folder afterwards
    // Sum of the requested pauses, counted by the seam. A deletion that keeps failing costs 10 x
    // 500 = 5000; a refused move is not retried and costs 0.
    int pausedMs;
    // Last and with a default, so that rows about writable files can leave it out.
    bool somenteLeitura = false;                       // destination and old copy without a write bit
};

// Runs each mode against a free, deletable, movable or stuck destination, and checks the message,
// the files left behind and the time waited together, because a mode that reports the right error
// may still have lost a file.
TEST(ManipularArquivosCopiaTest, ModesTable)
{
    const std::string crlf = "\r\n";
    const std::string jaExiste = "Erro no Copiar Arquivo " + crlf + kDestino + crlf + "Já Existe no Destino";
    // Longest path, "rename forced, old copy in use": prog.old refuses deletion for 5000 ms and is
    // moved to the stamped name, prog.exe moves to the freed prog.old, then the new file is
    // copied. Three files remain: "novo", "velho" and "backup". In the plain "rename" row the
    // refused kRemove on prog.exe changes nothing, which shows that this mode moves the
    // destination without trying to delete it.
    const ModeCase cases[] = {
        {"default, new file", TModoCopia::mDefault, false, false, {}, "", {{"prog.exe", "novo"}}, 0},
        {"default onto an existing file", TModoCopia::mDefault, true, false, {},
         "Opção: mDefault" + crlf + jaExiste, {{"prog.exe", "velho"}}, 0},
        {"delete", TModoCopia::mDelete, true, false, {}, "", {{"prog.exe", "novo"}}, 0},
        {"delete, file in use", TModoCopia::mDelete, true, false, {{Op::kRemove, "prog.exe"}},
         "Opção: mDelete" + crlf + "Erro no Copiar Arquivo, Não Foi Possível Apagar Original :" + crlf + kOrigem,
         {{"prog.exe", "velho"}}, 5000},
        {"delete forced", TModoCopia::mDeleteForced, true, false, {}, "", {{"prog.exe", "novo"}}, 0},
        {"delete forced, file in use", TModoCopia::mDeleteForced, true, false, {{Op::kRemove, "prog.exe"}}, "",
         {{"prog.exe", "novo"}, {"prog-<stamp>.old", "velho"}}, 5000},
        {"delete forced, in use and cannot be moved", TModoCopia::mDeleteForced, true, false,
         {{Op::kRemove, "prog.exe"}, {Op::kMove, "prog.exe"}},
         "Opção: mDeleteForced" + crlf + "Erro no Renomear " + crlf + kDestino, {{"prog.exe", "velho"}}, 5000},
        {"rename", TModoCopia::mRename, true, false, {{Op::kRemove, "prog.exe"}}, "",
         {{"prog.exe", "novo"}, {"prog.old", "velho"}}, 0},
        {"rename, old copy exists", TModoCopia::mRename, true, true, {},
         "Opção: mRename" + crlf + "Erro ao Renomear Arquivo Old Já Existe:" + crlf + kOld,
         {{"prog.exe", "velho"}, {"prog.old", "backup"}}, 0},
        {"rename, cannot be moved", TModoCopia::mRename, true, false, {{Op::kMove, "prog.exe"}},
         "Opção: mRename" + crlf + "Erro ao Renomear Arquivo Já Existe:" + crlf + kDestino, {{"prog.exe", "velho"}}, 0},
        {"rename forced, old copy deleted", TModoCopia::mRenameForced, true, true, {}, "",
         {{"prog.exe", "novo"}, {"prog.old", "velho"}}, 0},
        {"rename forced, old copy in use", TModoCopia::mRenameForced, true, true, {{Op::kRemove, "prog.old"}}, "",
         {{"prog.exe", "novo"}, {"prog.old", "velho"}, {"prog-<stamp>.old", "backup"}}, 5000},
        {"rename forced, old copy in use and stuck", TModoCopia::mRenameForced, true, true,
         {{Op::kRemove, "prog.old"}, {Op::kMove, "prog.old"}},
         "Opção: mRenameForced" + crlf + "Erro no Renomear " + crlf + kOld,
         {{"prog.exe", "velho"}, {"prog.old", "backup"}}, 5000},
        {"rename forced, destination stuck", TModoCopia::mRenameForced, true, false, {{Op::kMove, "prog.exe"}},
         "Opção: mRenameForced" + crlf + "Erro no Renomear " + crlf + kDestino, {{"prog.exe", "velho"}}, 0},
        {"a mode outside the five", TModoCopia(7), true, false, {}, "", {{"prog.exe", "velho"}}, 0},
        // A read-only file is not deleted, as on Windows; it may still be moved aside.
        {"delete, read-only destination", TModoCopia::mDelete, true, false, {},
         "Opção: mDelete" + crlf + "Erro no Copiar Arquivo, Não Foi Possível Apagar Original :" + crlf + kOrigem,
         {{"prog.exe", "velho"}}, 5000, true},
        {"delete forced, read-only destination", TModoCopia::mDeleteForced, true, false, {}, "",
         {{"prog.exe", "novo"}, {"prog-<stamp>.old", "velho"}}, 5000, true},
        {"rename forced, read-only old copy", TModoCopia::mRenameForced, true, true, {}, "",
         {{"prog.exe", "novo"}, {"prog.old", "velho"}, {"prog-<stamp>.old", "backup"}}, 5000, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for each row, so a backup left by one mode cannot decide the outcome of the
        // next.
        orvek::testing::ScopedOrvekRoot root(false);
        root.writeFile(kOrigem, "novo");
        if (c.destinoExiste)
            root.writeFile(kDestino, "velho");
        if (c.oldExiste)
            root.writeFile(kOld, "backup");
        // Permissions are taken away only after both files are written, since a file without write
        // bits could refuse its own content. The existence test is needed because fs::permissions
        // throws on a missing file, and not every row has an old copy.
        for (const std::string& f : {kDestino, kOld})
            if (c.somenteLeitura && fs::exists(root.native(f)))
                fs::permissions(root.native(f), fs::perms(0444));
        // A new seam per row starts with no programmed failures and a pause total of zero, which
        // the comparison with pausedMs relies on.
        FailingFileOperations ops;
        for (const auto& [op, fragment] : c.failures)
            ops.failOn(op, fragment);
        // Lower limit for the stamp, taken before the copy; the upper one is read when the folder
        // is compared, so a second that ticks over in between is still accepted.
        const long long from = stampNow();
        // Stays empty when nothing is thrown, so one comparison covers success and failure. A row
        // expecting an error also fails if the copy returns normally.
        std::string error;
        try {
            EXPECT_TRUE(TManipularArquivos::CopiarArquivo(kOrigem, kDestino, c.mode));
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        // Compares the complete folder, so an unexpected leftover or an extra backup fails the row
        // as surely as wrong content does.
        EXPECT_EQ(folderContents(root.native("C:\\T\\prog"), from, stampNow()), c.after);
        EXPECT_EQ(ops.paused().count(), c.pausedMs) << "10 attempts, 500 ms apart";
        // The source has to survive in each outcome: this is a copy, also when the destination was
        // moved or the operation failed.
        EXPECT_EQ(readFile(root.native(kOrigem)), "novo");
    }
}

// If a mode deleted or renamed the destination first, the source would vanish with it and nothing
// would be left to copy. The same-file check must therefore come before the step that the mode
// performs.
TEST(ManipularArquivosCopiaTest, CopyingAFileOntoItselfLeavesItWhole)
{
    // The same path, other letter case, a "." part, a ".." part through a folder that is never
    // created, and a hard link. The first four can be settled from the path; elo.exe has a
    // different name, so only the identity of the file on disk reveals it.
    const char* grafias[] = {"C:\\T\\prog\\prog.exe", "c:\\t\\PROG\\Prog.EXE", "C:\\T\\prog\\.\\prog.exe",
                             "C:\\T\\x\\..\\prog\\prog.exe", "C:\\T\\prog\\elo.exe"};
    // mDefault is included although an existing destination makes it fail anyway: the message
    // looked for below shows that the same-file check runs before the existence check.
    for (const TModoCopia modo : {TModoCopia::mDefault, TModoCopia::mDelete, TModoCopia::mDeleteForced,
                                  TModoCopia::mRename, TModoCopia::mRenameForced}) {
        for (const char* origem : grafias) {
            SCOPED_TRACE(TManipularArquivos::NomeModoCopia(modo) + " from " + origem);
            orvek::testing::ScopedOrvekRoot root(false);
            root.writeFile(kDestino, "único");
            // Both names now lead to the same data, so damage done through either one would show
            // in both entries of the final comparison.
            fs::create_hard_link(root.native(kDestino), root.native("C:\\T\\prog\\elo.exe"));
            FailingFileOperations ops;
            try {
                TManipularArquivos::CopiarArquivo(origem, kDestino, modo);
                // Reached only when the copy returned without throwing; the test goes on so that
                // the folder content is still examined.
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("Origem e Destino São o Mesmo Arquivo"), std::string::npos)
                    << e.what();
            }
            // The range 0 to 0 admits no real stamp. No backup is expected here, and one that
            // appeared would fail both the range check and the map comparison.
            EXPECT_EQ(folderContents(root.native("C:\\T\\prog"), 0, 0),
                      (std::map<std::string, std::string>{{"prog.exe", "único"}, {"elo.exe", "único"}}));
        }
    }
}

TEST(ManipularArquivosCopiaTest, MissingSourceAndBackupNames)
{
    orvek::testing::ScopedOrvekRoot root(false);
    try {
        // With no destination there is nothing to move, so mRename goes straight to the copy,
        // which fails for lack of a source. The reason text is the one mDefault gives for an
        // existing destination; the message alone does not tell the two cases apart.
        TManipularArquivos::CopiarArquivo("C:\\NAO\\EXISTE.exe", kDestino, TModoCopia::mRename);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Opção: mRename\r\nErro no Copiar Arquivo \r\n" + kDestino + "\r\nJá Existe no Destino");
    }
    EXPECT_FALSE(fs::exists(root.native(kDestino))) << "no half file";

    // a.dll and a.exe share the old copy a.old: the second plain rename fails.
    root.writeFile("C:\\T\\a.dll", "dll");
    root.writeFile("C:\\T\\a.exe", "exe");
    root.writeFile("C:\\N\\a.dll", "dll2");
    root.writeFile("C:\\N\\a.exe", "exe2");
    // Moves "dll" to a.old, which takes the backup name that a.exe will need as well.
    EXPECT_TRUE(TManipularArquivos::CopiarArquivo("C:\\N\\a.dll", "C:\\T\\a.dll", TModoCopia::mRename));
    // NomeArquivoOld drops the extension, so this copy also wants a.old, finds it taken and
    // throws. a.exe must stay in place for the forced copy that follows.
    EXPECT_THROW(TManipularArquivos::CopiarArquivo("C:\\N\\a.exe", "C:\\T\\a.exe", TModoCopia::mRename),
                 std::runtime_error);
    // The forced mode deletes the a.old holding "dll", moves a.exe there and copies. The check for
    // "exe" in a.old shows that the backup of a.dll has been replaced.
    EXPECT_TRUE(TManipularArquivos::CopiarArquivo("C:\\N\\a.exe", "C:\\T\\a.exe", TModoCopia::mRenameForced));
    EXPECT_EQ(readFile(root.native("C:\\T\\a.old")), "exe");
    EXPECT_EQ(readFile(root.native("C:\\T\\a.exe")), "exe2");

    EXPECT_EQ(TManipularArquivos::NomeArquivoOld("C:\\P\\prog.exe"), "C:\\P\\prog.old");
    // The point in the folder P.D is not an extension; only the last path part counts, so ".old"
    // is appended.
    EXPECT_EQ(TManipularArquivos::NomeArquivoOld("C:\\P.D\\LEIAME"), "C:\\P.D\\LEIAME.old");
    // Starting from prog.old shows that the stamp replaces the old extension: the result is
    // prog-<digits>.old, with no second ".old". Ten digits fit second counts from 1000000000 to
    // 9999999999.
    const std::string stamped = TManipularArquivos::NomeArquivoOldCarimbado("C:\\P\\prog.old");
    EXPECT_TRUE(std::regex_match(stamped, std::regex(R"(C:\\P\\prog-[0-9]{10}\.old)"))) << stamped;
}

// The source is 0644 and the old destination 0755, so the result tells where the mode came from: a
// replacement must take over 0755, for example to keep a program executable, whether the old file
// was moved or deleted.
TEST(ManipularArquivosCopiaTest, AReplacedFileKeepsItsMode)
{
    struct Row {
        const char* label;
        TModoCopia mode;
        bool destinoExiste;
        fs::perms expected;
    } rows[] = {
        {"replaced by rename", TModoCopia::mRename, true, fs::perms(0755)},
        {"replaced by forced rename", TModoCopia::mRenameForced, true, fs::perms(0755)},
        {"replaced by delete", TModoCopia::mDelete, true, fs::perms(0755)},
        {"new file keeps the copy's mode", TModoCopia::mRename, false, fs::perms(0644)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        orvek::testing::ScopedOrvekRoot root(false);
        // writeFile gives back the path of the file it wrote, which goes directly to
        // fs::permissions. The mode is set explicitly so that the process umask does not decide
        // it.
        fs::permissions(root.writeFile(kOrigem, "novo"), fs::perms(0644));
        if (row.destinoExiste)
            fs::permissions(root.writeFile(kDestino, "velho"), fs::perms(0755));
        ASSERT_TRUE(TManipularArquivos::CopiarArquivo(kOrigem, kDestino, row.mode));
        EXPECT_EQ(readFile(root.native(kDestino)), "novo");
        // The mask limits the comparison to the read, write and execute bits of owner, group and
        // others.
        EXPECT_EQ(fs::status(root.native(kDestino)).permissions() & fs::perms::all, row.expected);
    }
}

// The steps share one root and one seam, so the call counts and the pause total accumulate:
// inserting a deletion or a pause earlier changes the numbers expected further down.
TEST(ManipularArquivosCopiaTest, RenameAndDeleteWithRetries)
{
    orvek::testing::ScopedOrvekRoot root(false);
    FailingFileOperations ops;
    root.writeFile("C:\\R\\a.txt", "a");
    root.writeFile("C:\\R\\b.txt", "b");
    EXPECT_TRUE(TManipularArquivos::Renomear("C:\\R\\a.txt", "C:\\R\\b.txt")) << "the new name is deleted first";
    EXPECT_EQ(readFile(root.native("C:\\R\\b.txt")), "a");
    // Without the same-file check, deleting the "new" name would remove the only copy. No deletion
    // is counted for this call.
    EXPECT_FALSE(TManipularArquivos::Renomear("C:\\R\\b.txt", "C:\\R\\B.TXT")) << "one file under two spellings";
    EXPECT_EQ(readFile(root.native("C:\\R\\b.txt")), "a");
    // The old name is missing, so nothing can arrive at c.txt; c.txt does not exist either, so no
    // deletion is attempted.
    EXPECT_FALSE(TManipularArquivos::Renomear("C:\\R\\nada.txt", "C:\\R\\c.txt"));

    root.writeFile("C:\\R\\preso.txt", "preso");
    ops.failOn(Op::kRemove, "preso.txt");
    // The second counted deletion. It is refused, and the move must not overwrite the file that
    // stayed, so both contents are checked.
    EXPECT_FALSE(TManipularArquivos::Renomear("C:\\R\\b.txt", "C:\\R\\preso.txt"));
    EXPECT_EQ(readFile(root.native("C:\\R\\b.txt")), "a");
    EXPECT_EQ(readFile(root.native("C:\\R\\preso.txt")), "preso");

    EXPECT_TRUE(TManipularArquivos::ApagarArquivo("C:\\R\\nada.txt", 10, 500));
    EXPECT_EQ(ops.calls(Op::kRemove), 2) << "a missing file is not touched (two deletions came from Renomear)";
    EXPECT_FALSE(TManipularArquivos::ApagarArquivo("C:\\R\\preso.txt", 0, 250));
    EXPECT_EQ(ops.calls(Op::kRemove), 3) << "a count of 0 makes one attempt";
    // Three refused attempts take the count from 3 to 6 and add 3 x 100 ms.
    EXPECT_FALSE(TManipularArquivos::ApagarArquivo("C:\\R\\preso.txt", 3, 100));
    EXPECT_EQ(ops.calls(Op::kRemove), 6);
    // 250 ms from the single attempt plus 300 ms from the three. The refused deletion inside
    // Renomear adds nothing, so that call does not wait.
    EXPECT_EQ(ops.paused().count(), 250 + 300);
    root.writeFile("C:\\R\\leitura.txt", "leitura");
    // No failure is programmed for this name: the missing write bits alone must block the
    // deletion.
    fs::permissions(root.native("C:\\R\\leitura.txt"), fs::perms(0444));
    EXPECT_FALSE(TManipularArquivos::Renomear("C:\\R\\b.txt", "C:\\R\\leitura.txt")) << "a read-only name stays";
    EXPECT_EQ(readFile(root.native("C:\\R\\leitura.txt")), "leitura");
    EXPECT_TRUE(TManipularArquivos::ApagarArquivo("C:\\R\\b.txt", 1, 0));
    EXPECT_FALSE(fs::exists(root.native("C:\\R\\b.txt")));
}

// The steps build on each other: the folder copy fills C:\D, the extension delete thins it out,
// and the tree delete of C:\O must leave it alone.
TEST(ManipularArquivosCopiaTest, FolderCopyExtensionDeleteAndTreeDelete)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // Beside the plain files stand a hidden one and one in a sub-folder; neither may reach C:\D.
    // The two spellings of the log extension serve the mask test later.
    root.writeFile("C:\\O\\a.exe", "a");
    root.writeFile("C:\\O\\b.log", "b");
    root.writeFile("C:\\O\\c.LOG", "c");
    root.writeFile("C:\\O\\.oculto", "h");
    root.writeFile("C:\\O\\sub\\d.log", "d");
    EXPECT_TRUE(TManipularArquivos::CopiarArquivosPasta("C:\\O\\", "C:\\D\\", TModoCopia::mDefault));
    EXPECT_EQ(folderContents(root.native("C:\\D"), 0, 0),
              (std::map<std::string, std::string>{{"a.exe", "a"}, {"b.log", "b"}, {"c.LOG", "c"}}));
    // The files are taken in name order, so a.exe, already copied by the first run, is the first
    // conflict and its path appears in the message.
    try {
        TManipularArquivos::CopiarArquivosPasta("C:\\O\\", "C:\\D\\", TModoCopia::mDefault);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("C:\\D\\a.exe"), std::string::npos) << "the first failure stops";
    }
    // A missing folder lists as empty rather than as a failure, so there is nothing to copy and
    // the result is true.
    EXPECT_TRUE(TManipularArquivos::CopiarArquivosPasta("C:\\VAZIA\\", "C:\\D\\", TModoCopia::mDefault));

    // "*.log": c.LOG is found by the search but dropped by the extension test.
    EXPECT_TRUE(TManipularArquivos::ApagarArqExt("C:\\D", "*.log"));
    EXPECT_EQ(folderContents(root.native("C:\\D"), 0, 0),
              (std::map<std::string, std::string>{{"a.exe", "a"}, {"c.LOG", "c"}}));
    // A blank mask is refused instead of being read as "every file".
    EXPECT_FALSE(TManipularArquivos::ApagarArqExt("C:\\D", " "));
    {
        // The inner block ends the life of the seam, so its refusal of a.exe does not reach the
        // tree deletion below.
        FailingFileOperations ops;
        ops.failOn(Op::kRemove, "a.exe");
        EXPECT_FALSE(TManipularArquivos::ApagarArqExt("C:\\D\\", "*.exe"));
    }

    // The surrounding spaces and the closing backslash both have to be dropped before the folder
    // is found; the sub-folder and the hidden file go with it.
    EXPECT_TRUE(TManipularArquivos::LimpaArvorePasta(0, " C:\\O\\ "));
    EXPECT_FALSE(fs::exists(root.native("C:\\O")));
    EXPECT_FALSE(TManipularArquivos::LimpaArvorePasta(0, "C:\\O"));
    EXPECT_FALSE(TManipularArquivos::LimpaArvorePasta(0, "C:\\")) << "never a whole drive";
    EXPECT_TRUE(fs::exists(root.native("C:\\D\\a.exe")));
}

} // namespace
