// Tests of the Windows mask matching.
#include "platform/file_mask.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

TEST(FileMaskTest, MatchesAsAWindowsFolderSearch)
{
    const MaskCase cases[] = {
        {"prog.exe", "*.*", true},
        {"LEIAME", "*.*", true},          // no point: "*.*" still matches, as on Windows
        {"a.b.c", "*.*", true},
        {"x.log", "*.log", true},
        {"x.LOG", "*.log", true},         // case is ignored by the search
        {"x.logx", "*.log", false},
        {"x.log.bak", "*.log", false},    // "*" before "." stops at the last point
        {"x.tar.log", "*.log", true},
        {"AÇÃO.TXT", "ação.txt", true},   // Latin-1 letters fold too
        {"prog.exe", "PROG.EXE", true},
        {"prog1.exe", "prog?.exe", true},
        {"prog.exe", "prog?.exe", true},  // "?" matches nothing at a point
        {"prog12.exe", "prog?.exe", false},
        {"ab", "?", false},
        {"a", "??", true},                // and nothing at the end
        {"LEIAME", "*.", true},           // "*." lists names without a point
        {"leia.me", "*.", false},
        {"x", "*", true},
        {".oculto", "*", true},           // hidden files are left out by the listing, not the mask
        {"abc", "", false},
        {"Orvek_Update.exe", "orvek*update*", true},
        {"data.db", "d*a.*", true},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
        EXPECT_EQ(orvek::platform::matchesWindowsMask(c.name, c.mask), c.matches);
    }
}

} // namespace
