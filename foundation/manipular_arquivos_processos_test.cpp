// Tests of the running-program and client-library checks.
#include "foundation/manipular_arquivos_processos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;

// Checks the program search against the test's own process and the library copy against a
// temporary root. The copy test runs in sequence: each call relies on the files left by the one
// before.
TEST(ManipularArquivosProcessosTest, FindsRunningProgramsByFileNameIgnoringCase)
{
    // The running test program is the one being searched for, written in capitals to prove that
    // case is ignored.
    EXPECT_TRUE(TManipularArquivos::VerficarSeAplicaticoEstarRodandoPeloNomeDoExecutavel("FOUNDATION_TESTS"));
    EXPECT_FALSE(TManipularArquivos::VerficarSeAplicaticoEstarRodandoPeloNomeDoExecutavel("Nao_Roda_Nunca.exe"));
    EXPECT_FALSE(TManipularArquivos::VerficarSeAplicaticoEstarRodandoPeloNomeDoExecutavel(""));
    EXPECT_FALSE(TManipularArquivos::MostrarAppExecutado("Orvek Update"));
}

TEST(ManipularArquivosProcessosTest, PutsTheClientLibraryInBin)
{
    orvek::testing::ScopedOrvekRoot root(false);
    EXPECT_FALSE(TManipularArquivos::VerificarDLL_PastaBIN("C:\\APP\\")) << "nothing to copy";
    // The failed call above must still have created the bin folder.
    EXPECT_TRUE(fs::is_directory(root.native("C:\\APP\\bin")));
    root.writeFile("C:\\APP\\libpq.dll", "biblioteca");
    EXPECT_TRUE(TManipularArquivos::VerificarDLL_PastaBIN("C:\\APP\\"));
    EXPECT_EQ(orvek::testing::readFile(root.native("C:\\APP\\bin\\libpq.dll")), "biblioteca");
    // Changing the source after the first copy shows whether a second call overwrites bin; the old
    // content must survive.
    root.writeFile("C:\\APP\\libpq.dll", "outra");
    EXPECT_TRUE(TManipularArquivos::VerificarDLL_PastaBIN("C:\\APP\\")) << "already there: left alone";
    EXPECT_EQ(orvek::testing::readFile(root.native("C:\\APP\\bin\\libpq.dll")), "biblioteca");
}

} // namespace
