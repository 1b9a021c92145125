// End-to-end test of a product update killed in the middle: a process running
// the service's real cycle is killed with SIGKILL at many points of a large
// point-of-sale update; the real OrvekUpdateService.exe, started again under
// the kit's service manager, must leave the program folder all old or all new
// (with its backups, no temporary file) before its first cycle, and the next
// cycle must then install the update.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/failing_file_operations.h"
#include "testing/test_files.h"
#include "update_service/ciclo_e2e_fixture.h"

namespace {

using namespace e2e;
using orvek::platform::ServiceRegistry;
using orvek::testing::FailingFileOperations;
using Op = FailingFileOperations::Op;
using Mapa = std::map<std::string, std::string>;

constexpr const char* kServico = TOrvekSistemasUpdateService::kNomeServico;
constexpr int kBibliotecas = 120;

class CicloInterrompidoTest : public CicloE2EFixture {
protected:
    void SetUp() override
    {
        CicloE2EFixture::SetUp();
        if (HasFatalFailure())
            return;
        Cenario({}); // the product alone
        std::vector<Entrada> entradas{{"PDV.exe", pdvNovo, true}};
        for (int i = 0; i < kBibliotecas; ++i)
            entradas.push_back({"lib" + std::to_string(i) + ".dll", "lib nova " + std::to_string(i), false});
        api.serveFile("pdv/PDV_310.zip", Zip("grande", entradas));
        if (ServiceRegistry::isPrivileged()) {
            exe = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe");
            fs::copy_file(ORVEK_UPDATE_SERVICE_EXE, exe);
            ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
        }
    }
    void TearDown() override
    {
        if (auto st = ServiceRegistry::status(kServico); st && st->pid > 0)
            ::kill(st->pid, SIGKILL);
        CicloE2EFixture::TearDown();
    }
    static int Rodar(const std::vector<std::string>& argv)
    {
        auto r = orvek::platform::runAndWait(argv);
        return r ? *r : -1;
    }

    // The program folder before the update: the program, two thirds of the
    // libraries, and a backup left by an earlier update.
    void Montar()
    {
        fs::remove_all(root.native(kProgramas));
        fs::remove_all(root.native(std::string(kPastaAtualiza) + "PDVORVEK"));
        root.writeFile(kExePDV, original);
        root.writeFile(std::string(kProgramas) + "PDV.old", "backup de antes");
        for (int i = 0; i < kBibliotecas; ++i)
            if (i % 3 != 0)
                root.writeFile(std::string(kProgramas) + "lib" + std::to_string(i) + ".dll",
                               "lib antiga " + std::to_string(i));
    }
    Mapa Programas() const { return orvek::testing::filesBelow(root.native(kProgramas)); }
    bool SobrouTroca() const
    {
        for (const auto& e : fs::directory_iterator(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\")))
            if (e.path().filename().string().rfind("Troca_", 0) == 0)
                return true;
        return false;
    }

    // Operations of the swap: on the program folder and the product's
    // journal, and the renames that stage the unpacked files beside their
    // targets (the unpack itself renames with replaceFile).
    static bool DaTroca(Op pOp, const fs::path& p)
    {
        const std::string t = p.string();
        return t.find("/PROGRAMS/") != std::string::npos || t.find("Troca_PDVORVEK") != std::string::npos ||
               (pOp == Op::kMove && t.find("/Orvek_Update/PDV_310/") != std::string::npos);
    }

    // A cycle in a child process that is killed just before the n-th
    // operation of the swap. True when it was killed.
    bool CicloMortoNoPasso(int n)
    {
        const pid_t filho = ::fork();
        if (filho == 0) {
            FailingFileOperations ops;
            int contagem = 0;
            ops.beforeEachCall([&](int, Op op, const fs::path& p) {
                if (DaTroca(op, p) && ++contagem == n)
                    ::raise(SIGKILL);
            });
            servico.Timer1Timer();
            ::_exit(0);
        }
        int estado = 0;
        ::waitpid(filho, &estado, 0);
        return WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
    }

    // The service started again: by the kit's service manager when this test
    // may (root), otherwise by the same start handler in this process.
    void Reiniciar()
    {
        if (exe.empty()) {
            ASSERT_TRUE(servico.ServiceStart());
            return;
        }
        ASSERT_EQ(Rodar({ORVEK_SC_EXE, "start", kServico}), 0);
        ASSERT_EQ(Rodar({ORVEK_SC_EXE, "stop", kServico}), 0);
    }

    // The names whose contents match neither folder.
    static std::string Diferentes(const Mapa& pAgora, const Mapa& pAntes, const Mapa& pDepois)
    {
        std::string nomes;
        for (const auto& [nome, conteudo] : pAgora)
            if ((!pAntes.count(nome) || pAntes.at(nome) != conteudo) &&
                (!pDepois.count(nome) || pDepois.at(nome) != conteudo))
                nomes += " " + nome;
        for (const Mapa* m : {&pAntes, &pDepois})
            for (const auto& [nome, conteudo] : *m)
                if (!pAgora.count(nome))
                    nomes += " -" + nome;
        return nomes;
    }

    fs::path exe;
};

TEST_F(CicloInterrompidoTest, AKilledProductUpdateIsAllOldOrAllNewOnceTheServiceStartsAgain)
{
    Montar();
    const Mapa antes = Programas();
    int total = 0;
    {
        FailingFileOperations contagem;
        contagem.beforeEachCall([&](int, Op op, const fs::path& p) { total += DaTroca(op, p) ? 1 : 0; });
        Ciclo(kDia + 9.0 / 24);
    }
    const Mapa depois = Programas();
    ASSERT_EQ(depois.at("PDV.old"), original) << "the update ran";
    ASSERT_EQ(depois.size(), size_t(1 + kBibliotecas + 1 + 2 * kBibliotecas / 3));
    ASSERT_GT(total, 2 * kBibliotecas); // at least the staging and the swap of each library

    int velhos = 0, novos = 0;
    // Seven points through the staging and the renames, and the last four
    // operations (the journal's "feito", the clean-up, the journal's removal).
    std::vector<int> pontos;
    for (int k = 0; k < 7; ++k)
        pontos.push_back(1 + k * (total - 4) / 7);
    for (int n = total - 3; n <= total; ++n)
        pontos.push_back(n);
    for (const int n : pontos) {
        SCOPED_TRACE("killed before operation " + std::to_string(n) + " of the swap's " + std::to_string(total));
        Montar();
        ASSERT_TRUE(CicloMortoNoPasso(n));
        Reiniciar();
        const Mapa agora = Programas();
        if (agora == antes)
            ++velhos;
        else if (agora == depois)
            ++novos;
        else
            ADD_FAILURE() << "the program folder is mixed:" << Diferentes(agora, antes, depois);
        EXPECT_FALSE(SobrouTroca());
        if (velhos + novos <= 2) {
            // The next cycle installs what the rollback undid (and nothing twice).
            Ciclo(kDia + 10.0 / 24);
            EXPECT_EQ(Programas(), depois);
        }
    }
    EXPECT_GT(velhos, 5);
    EXPECT_GT(novos, 0) << "kills after the last rename are finished, not undone";
}

} // namespace
