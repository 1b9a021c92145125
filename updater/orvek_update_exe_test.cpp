// Black-box test of Orvek_Update.exe under a private ORVEK_ROOT: started from
// the kit folder with the five scrambled words, it updates the named service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/orvek_util_criptografia.h"
#include "platform/date_time.h"
#include "platform/process_launcher.h"
#include "testing/scoped_running_program.h"
#include "updater/atualizador_automatico_fixture.h"

namespace orvek::updater_test {
namespace {

TEST_F(AtualizadorAutomaticoFixture, TheProgramTakesOnlyTodaysFiveWordsAndUpdatesTheNamedService)
{
    testing::ProcessNameLock lock("Orvek_Update.exe");
    PrepararServico(true);
    const int pid = servico->pid();
    const fs::path programa = Nativo("Orvek_Update.exe");
    fs::copy_file(ORVEK_UPDATE_EXE, programa);
    Gravar("Lib.dll", "lib velha");
    Publicar({{"Lib.dll", "lib nova"}});

    auto palavras = [](double pDia, std::vector<std::string> pClaras) {
        pClaras.insert(pClaras.begin(), platform::dateToStr(pDia));
        std::vector<std::string> args;
        for (const std::string& clara : pClaras)
            args.push_back(TOrvekUtil::Criptografia("C", clara));
        return args;
    };
    auto rodar = [&](std::vector<std::string> pArgs) {
        pArgs.insert(pArgs.begin(), programa.string());
        auto fim = platform::runAndWaitFor(pArgs, std::chrono::seconds(120));
        return fim.ok() ? *fim : -1;
    };
    const double hoje = platform::nowDateTime();
    const std::vector<std::string> claras = {kSistema, "3.0.0.1", kServico, kExeServico};

    // Yesterday's words, and four words of today, are ignored.
    EXPECT_EQ(rodar(palavras(hoje - 1, claras)), 0);
    auto quatro = palavras(hoje, claras);
    quatro.pop_back();
    EXPECT_EQ(rodar(quatro), 0);
    EXPECT_TRUE(api.requestsTo(kVersaoConsulta).empty());
    EXPECT_EQ(testing::readFile(Nativo("Lib.dll")), "lib velha");

    // Today's five (a sixth is ignored): stopped, swapped, started again.
    auto seis = palavras(hoje, claras);
    seis.push_back("sexta");
    EXPECT_EQ(rodar(seis), 0);
    EXPECT_EQ(testing::readFile(Nativo("Lib.dll")), "lib nova");
    EXPECT_EQ(testing::readFile(Nativo("Lib.old")), "lib velha");
    EXPECT_NE(servico->pid(), pid);
    EXPECT_GT(servico->pid(), 0);
}

} // namespace
} // namespace orvek::updater_test
