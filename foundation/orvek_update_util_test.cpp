// Tests of TOrvekUpdateUtil::IniciaServico against the kit's real service
// manager under a private ORVEK_ROOT, with the test service program.
#include "foundation/orvek_update_util.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/manipular_servicos.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/scoped_tempos_servico.h"

namespace {

using orvek::platform::ServiceRegistry;

constexpr const char* kExe = "C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe";
constexpr const char* kNome = "OrvekSistemasUpdateService";

// Gives "" when the call returns normally. Only std::runtime_error is caught, so another kind of
// exception fails the test.
std::string Mensagem(const std::string& pExe, const std::string& pNome)
{
    try {
        TOrvekUpdateUtil::IniciaServico(pExe, pNome);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

class OrvekUpdateUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running at all.
        if (!ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing and starting services needs root";
    }
    orvek::testing::ScopedOrvekRoot root{false};
    orvek::testing::ScopedTemposServico tempos;
};

TEST_F(OrvekUpdateUtilTest, AMissingServiceIsInstalledAndStarted)
{
    // install() is not called here, unlike in the other tests, so the installation has to come
    // from IniciaServico.
    orvek::testing::ScopedStandInService servico(root.native(kExe));
    EXPECT_EQ(Mensagem(kExe, kNome), "");
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mExecutando);
    const int pid = servico.pid();
    ASSERT_GT(pid, 0);

    // Running already: no command, two reads and their pauses (2 x 200 ms).
    const auto antes = tempos.pausas();
    EXPECT_EQ(Mensagem(kExe, kNome), "");
    // An unchanged process id shows that the second call did not restart the service.
    EXPECT_EQ(servico.pid(), pid);
    // The first pass reads running, pauses once and leaves the loop, hence a single 200 ms.
    EXPECT_EQ((tempos.pausas() - antes).count(), 200);
}

TEST_F(OrvekUpdateUtilTest, AMissingProgramRaisesBeforeAnyCommandEvenWhenInstalled)
{
    orvek::testing::ScopedStandInService servico(root.native(kExe));
    ASSERT_TRUE(servico.install());
    const std::string outro = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\OrvekFiscalServico.exe";
    EXPECT_EQ(Mensagem(outro, kNome), "[IniciaServico]: Arquivo " + outro + " não exite");
    // Still stopped: the installed service was not started on behalf of the other program path.
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mParado);
}

TEST_F(OrvekUpdateUtilTest, AServiceThatCannotStartIsTriedInEveryPassAndNamedByItsState)
{
    // With this mode the start command leaves the service stopped, so each pass sees mParado and
    // tries again.
    orvek::testing::ScopedStandInService servico(root.native(kExe), kNome, "fail-start");
    ASSERT_TRUE(servico.install());
    EXPECT_EQ(Mensagem(kExe, kNome), "[IniciaServico]: Não foi possível iniciar o serviço, status atual: mParado");
    // Five passes of 200 ms; the start of the fifth is read back once more.
    EXPECT_EQ(tempos.pausas().count(), 5 * 200);
}

} // namespace
