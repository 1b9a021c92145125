// Tests of the choice of orvek-sc by where the calling program runs from.
#include "platform/kit_locations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/scoped_orvek_root.h"

namespace orvek::platform {
namespace {
namespace fs = std::filesystem;

// Checks which orvek-sc is chosen, first with made-up locations and then with those of this build.
// The table passes each program path as plain text, as those programs need not exist; only the
// build tree's orvek-sc is a real file, whose presence and mode vary by row. The last test asks
// for the running test program itself.
TEST(KitLocationsTest, TheProgramsFolderChoosesTheServiceManager)
{
    testing::ScopedOrvekRoot temp(false);
    const fs::path build = temp.root() / "build";
    KitLocations where{build, build / "platform/orvek-sc", "/usr/local", "/usr/local/sbin/orvek-sc",
                       "/var/lib/orvek"};
    fs::create_directories(where.buildControl.parent_path());
    // Never run: only its being a regular file with an execute bit matters.
    std::ofstream(where.buildControl) << "#!/bin/sh\n";
    fs::permissions(where.buildControl, fs::perms(0755));

    struct Caso {
        const char* nome;
        fs::path self;
        mode_t modoDoBuild;   // 0: the build tree's orvek-sc is missing
        fs::path esperado;
    };
    // Lies beside the build folder, outside the build tree, the prefix and the configured root, so
    // these rows reach the rule that looks at the disk.
    const fs::path kitDeTeste = temp.root() / "raiz/C/ORVEKSISTEMAS/Orvek_Update/Orvek_Update.exe";
    const Caso casos[] = {
        {"run from the build tree", build / "updater/Orvek_Update.exe", 0755, where.buildControl},
        {"run from the build tree, its orvek-sc not built", build / "updater/Orvek_Update.exe", 0, where.buildControl},
        {"installed program", "/usr/local/lib/orvek/Orvek_Update.exe", 0755, where.installedControl},
        {"the station's kit folder", "/var/lib/orvek/C/ORVEKSISTEMAS/Orvek_Update/Orvek_Update.exe", 0755,
         where.installedControl},
        {"copied into another kit folder", kitDeTeste, 0755, where.buildControl},
        {"copied, no build tree", kitDeTeste, 0, where.installedControl},
        {"copied, the build's orvek-sc not executable", kitDeTeste, 0644, where.installedControl},
        {"a folder that only starts like the prefix", "/usr/local2/Orvek_Update.exe", 0755, where.buildControl},
        {"a path that leaves the prefix by ..", "/usr/local/lib/../../../tmp/Orvek_Update.exe", 0755,
         where.buildControl},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.modoDoBuild == 0) {
            // Moved aside rather than deleted, so it can be put back after the row with its
            // contents.
            fs::rename(where.buildControl, where.buildControl.string() + ".fora");
        } else {
            // Set anew in each such row, so the 0644 of one row does not carry over to the next.
            fs::permissions(where.buildControl, fs::perms(c.modoDoBuild));
        }
        // EXPECT lets the row go on after a mismatch, so the file is still moved back for the
        // following rows.
        EXPECT_EQ(serviceControlProgramFor(c.self, where), c.esperado);
        if (c.modoDoBuild == 0)
            fs::rename(where.buildControl.string() + ".fora", where.buildControl);
    }
}

TEST(KitLocationsTest, ATestOfThisBuildCallsTheBuildTreesServiceManager)
{
    // Holds because this test's own image is in the build tree, where the first rule applies.
    EXPECT_EQ(serviceControlProgram(), fs::path(ORVEK_SC_EXE));
    EXPECT_EQ(kitLocations().buildControl, fs::path(ORVEK_SC_EXE));
}

} // namespace
} // namespace orvek::platform
