// Tests of the crash-safe swap: the names it gives, a failure at every step, a stop,
// a real process killed at many points of a large swap (and of its recovery),
// and journals that are not its own.
#include "foundation/troca_arquivos.h"
#include "foundation/troca_arquivos_diario.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/file_operations.h"
#include "platform/stop_request.h"
#include "platform/win_path.h"
#include "testing/failing_file_operations.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::FailingFileOperations;
using orvek::testing::readFile;
using Op = FailingFileOperations::Op;

const std::string kDiario = "C:\\ORVEKSISTEMAS\\Orvek_Update\\troca.diario";

// Every entry below a folder, hidden ones included: name -> mode and bytes.
using Foto = std::map<std::string, std::string>;

Foto Fotografar(const fs::path& pasta)
{
    Foto foto;
    if (!fs::exists(pasta))
        return foto;
    for (const auto& e : fs::recursive_directory_iterator(pasta)) {
        const std::string nome = fs::relative(e.path(), pasta).generic_string();
        const unsigned modo = unsigned(fs::symlink_status(e.path()).permissions()) & 0777u;
        foto[nome] = std::to_string(modo) + (e.is_directory() ? "/" : ":" + readFile(e.path()));
    }
    return foto;
}

std::string Diferenca(const Foto& a, const Foto& b)
{
    std::string texto;
    for (const auto& [nome, valor] : a)
        if (!b.count(nome) || b.at(nome) != valor)
            texto += " " + nome + (b.count(nome) ? "(mudou)" : "(some)");
    for (const auto& [nome, valor] : b)
        if (!a.count(nome))
            texto += " " + nome + "(novo)";
    return texto;
}

struct TItemTeste {
    std::string Origem, Alvo, Backup;
};

class TrocaArquivosTest : public ::testing::Test {
protected:
    orvek::testing::ScopedOrvekRoot root;

    // Writes a fixture file spelled exactly as it is on disk ("C:\\APP\\x"),
    // without the case-blind lookups of the kit's mapping (hundreds per test).
    void Escrever(std::string pNome, const std::string& pConteudo, fs::perms pModo = fs::perms(0644))
    {
        for (char& c : pNome)
            if (c == '\\')
                c = '/';
        const fs::path arquivo = root.root() / "C" / pNome.substr(3);
        fs::create_directories(arquivo.parent_path());
        std::ofstream(arquivo, std::ios::binary) << pConteudo;
        fs::permissions(arquivo, pModo);
    }

    fs::path App() const { return root.native("C:\\APP"); }
    bool DiarioExiste() const
    {
        return fs::exists(root.native(kDiario)) || fs::exists(root.native(kDiario + ".gravando"));
    }

    // The small folder: a program with its backup of an earlier run, a
    // library whose backup name is the program's, a file with no backup and
    // a new file in a new folder.
    std::vector<TItemTeste> MontarPequeno()
    {
        fs::remove_all(App());
        fs::remove_all(root.native("C:\\PACOTE"));
        Escrever("C:\\APP\\PROG.exe", "prog antigo", fs::perms(0755));
        Escrever("C:\\APP\\PROG.old", "prog mais antigo");
        Escrever("C:\\APP\\PROG.dll", "dll antiga", fs::perms(0640));
        Escrever("C:\\APP\\lib.so", "lib antiga");
        Escrever("C:\\APP\\dados.ini", "fica");
        fs::create_directories(App() / "SUB");
        Escrever("C:\\PACOTE\\prog.exe", "prog novo");
        Escrever("C:\\PACOTE\\PROG.dll", "dll nova");
        Escrever("C:\\PACOTE\\lib.so", "lib nova");
        Escrever("C:\\PACOTE\\novo.txt", "novo", fs::perms(0600));
        fs::create_directories(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update"));
        return {{"C:\\PACOTE\\prog.exe", "C:\\APP\\prog.exe", "C:\\APP\\prog.old"},
                {"C:\\PACOTE\\PROG.dll", "C:\\APP\\PROG.dll", "C:\\APP\\PROG.old"},
                {"C:\\PACOTE\\lib.so", "C:\\APP\\lib.so", ""},
                {"C:\\PACOTE\\novo.txt", "C:\\APP\\SUB\\novo.txt", "C:\\APP\\SUB\\novo.old"}};
    }

    // A large folder: n programs, a third of them new, a fifth with a backup
    // of an earlier run, and every seventh with a library sharing its backup name.
    std::vector<TItemTeste> MontarGrande(int n)
    {
        fs::remove_all(App());
        fs::remove_all(root.native("C:\\PACOTE"));
        fs::create_directories(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update"));
        std::vector<TItemTeste> itens;
        for (int i = 0; i < n; ++i) {
            const std::string f = "f" + std::to_string(i);
            if (i % 3 != 0)
                Escrever("C:\\APP\\" + f + ".exe", "antigo " + f, fs::perms(0755));
            if (i % 5 == 0)
                Escrever("C:\\APP\\" + f + ".old", "mais antigo " + f);
            Escrever("C:\\PACOTE\\" + f + ".exe", "novo " + f);
            itens.push_back({"C:\\PACOTE\\" + f + ".exe", "C:\\APP\\" + f + ".exe", "C:\\APP\\" + f + ".old"});
            if (i % 7 == 0) {
                Escrever("C:\\APP\\" + f + ".dll", "dll antiga " + f);
                Escrever("C:\\PACOTE\\" + f + ".dll", "dll nova " + f);
                itens.push_back({"C:\\PACOTE\\" + f + ".dll", "C:\\APP\\" + f + ".dll", "C:\\APP\\" + f + ".old"});
            }
        }
        return itens;
    }

    // How the new files come: copied, renamed from sources given up
    // (AdicionarDescartavel), or written by the caller during the run
    // (AdicionarGerado, the bytes of each source written through the seam).
    enum class Como { Copia, Descartavel, Gerado };

    // The generator of Como::Gerado: writes pItens[k]'s source to its staged name.
    static TTrocaArquivos::TGerador Gerador(const std::vector<TItemTeste>& pItens)
    {
        return [&pItens](const TTrocaArquivos::TNovos& pNovos) -> std::string {
            for (std::size_t k = 0; k < pItens.size(); ++k) {
                const TTrocaArquivos::TNovoGerado novo = pNovos(k);
                const std::string bytes = readFile(*orvek::platform::toNativePath(pItens[k].Origem));
                auto arquivo = orvek::platform::fileOperations().createFile(novo.Caminho, novo.Modo ? novo.Modo : 0644);
                if (!arquivo)
                    return arquivo.status().message();
                if (auto s = arquivo.value()->write(bytes.data(), bytes.size()); !s.ok())
                    return s.message();
                if (auto s = arquivo.value()->close(); !s.ok())
                    return s.message();
            }
            return "";
        };
    }

    static std::string Trocar(const std::vector<TItemTeste>& pItens, std::vector<std::string>* pBackups = nullptr,
                              Como pComo = Como::Copia)
    {
        TTrocaArquivos troca(kDiario);
        for (const TItemTeste& i : pItens)
            if (pComo == Como::Descartavel)
                troca.AdicionarDescartavel(i.Origem, i.Alvo, i.Backup);
            else if (pComo == Como::Gerado)
                troca.AdicionarGerado("C:\\PACOTE\\pacote.zip", i.Alvo, i.Backup);
            else
                troca.Adicionar(i.Origem, i.Alvo, i.Backup);
        const std::string erro = pComo == Como::Gerado ? troca.Executar(Gerador(pItens)) : troca.Executar();
        if (pBackups)
            *pBackups = troca.Backups();
        return erro;
    }
};

TEST_F(TrocaArquivosTest, SwapsEveryFileKeepingEachBackupAndTheReplacedMode)
{
    const auto itens = MontarPequeno();
    const auto data = fs::last_write_time(root.native("C:\\PACOTE\\prog.exe"));
    std::vector<std::string> backups;
    ASSERT_EQ(Trocar(itens, &backups), "");

    // The library's backup would have taken the program's: it gets the next
    // free number. The earlier run's PROG.old goes; lib.so asked for none.
    const Foto esperado{{"PROG.exe", "493:prog novo"},    {"PROG.old", "493:prog antigo"},
                        {"PROG.dll", "416:dll nova"},     {"PROG-1.old", "416:dll antiga"},
                        {"lib.so", "420:lib nova"},       {"dados.ini", "420:fica"},
                        {"SUB", "493/"},                  {"SUB/novo.txt", "384:novo"}};
    EXPECT_EQ(Fotografar(App()), esperado) << Diferenca(Fotografar(App()), esperado);
    EXPECT_EQ(backups, (std::vector<std::string>{"C:\\APP\\prog.old", "C:\\APP\\PROG-1.old", "", ""}));
    EXPECT_EQ(fs::last_write_time(App() / "PROG.exe"), data);
    EXPECT_FALSE(DiarioExiste());
    EXPECT_TRUE(fs::exists(root.native("C:\\PACOTE\\prog.exe"))) << "an origin is read, not moved";
}

TEST_F(TrocaArquivosTest, ASourceGivenUpIsRenamedIntoPlaceOnlyWhenAskedAndCopiedAcrossFileSystems)
{
    struct Caso {
        const char* Nome;
        bool Descartavel, OutroSistema, OrigensFicam;
    } casos[] = {
        {"kept", false, false, true},
        {"given up", true, false, false},
        {"given up, on another file system", true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        const auto itens = MontarPequeno();
        const auto data = fs::last_write_time(root.native("C:\\PACOTE\\prog.exe"));
        int criados = 0;
        {
            FailingFileOperations ops;
            if (c.OutroSistema)
                ops.failOn(Op::kMove, "/PACOTE/", EXDEV);
            ASSERT_EQ(Trocar(itens, nullptr, c.Descartavel ? Como::Descartavel : Como::Copia), "");
            criados = ops.calls(Op::kCreateFile);
        }
        // The same folder either way: each file with the mode of the one it
        // replaced (a new one with its own) and its source's time.
        const Foto esperado{{"PROG.exe", "493:prog novo"},    {"PROG.old", "493:prog antigo"},
                            {"PROG.dll", "416:dll nova"},     {"PROG-1.old", "416:dll antiga"},
                            {"lib.so", "420:lib nova"},       {"dados.ini", "420:fica"},
                            {"SUB", "493/"},                  {"SUB/novo.txt", "384:novo"}};
        EXPECT_EQ(Fotografar(App()), esperado) << Diferenca(Fotografar(App()), esperado);
        EXPECT_EQ(fs::last_write_time(App() / "PROG.exe"), data);
        EXPECT_FALSE(DiarioExiste());
        EXPECT_EQ(fs::exists(root.native("C:\\PACOTE\\prog.exe")), c.OrigensFicam);
        EXPECT_EQ(Fotografar(root.native("C:\\PACOTE")).size(), c.OrigensFicam ? 4u : 0u);
        EXPECT_EQ(criados, 1 + (c.OrigensFicam ? 4 : 0)) << "the journal once, and each copy";
    }

    // A source given up by two items is copied for both.
    MontarPequeno();
    TTrocaArquivos troca(kDiario);
    troca.AdicionarDescartavel("C:\\PACOTE\\lib.so", "C:\\APP\\lib.so", "");
    troca.AdicionarDescartavel("C:\\PACOTE\\lib.so", "C:\\APP\\dados.ini", "");
    ASSERT_EQ(troca.Executar(), "");
    EXPECT_EQ(readFile(App() / "lib.so"), "lib nova");
    EXPECT_EQ(readFile(App() / "dados.ini"), "lib nova");
}

TEST_F(TrocaArquivosTest, ABadRunIsRefusedBeforeAnythingIsTouched)
{
    struct Caso {
        const char* nome;
        TItemTeste extra;
        const char* erro;
    };
    const Caso casos[] = {
        {"same target twice, any case", {"C:\\PACOTE\\lib.so", "C:\\APP\\LIB.SO", ""}, "Alvo repetido"},
        {"missing new file", {"C:\\PACOTE\\nada.exe", "C:\\APP\\nada.exe", ""}, "não encontrado"},
        {"new file is a folder", {"C:\\PACOTE", "C:\\APP\\x", ""}, "não encontrado"},
        {"target is a folder", {"C:\\PACOTE\\lib.so", "C:\\APP\\SUB", ""}, "é uma pasta"},
        {"target folder missing", {"C:\\PACOTE\\lib.so", "C:\\APP\\NADA\\x.so", ""}, "Pasta do alvo"},
        {"backup is a folder", {"C:\\PACOTE\\lib.so", "C:\\APP\\dados.ini", "C:\\APP\\SUB"}, "é uma pasta"},
        {"relative target", {"C:\\PACOTE\\lib.so", "APP\\x.exe", ""}, "Caminho inválido"},
        {"target outside the drives", {"C:\\PACOTE\\lib.so", "/tmp/x.exe", ""}, "fora da pasta do kit"},
        {"backup climbing out", {"C:\\PACOTE\\lib.so", "C:\\APP\\dados.ini", "/../../tmp/x.old"}, "fora"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto itens = MontarPequeno();
        itens.push_back(c.extra);
        const Foto antes = Fotografar(App());
        const std::string erro = Trocar(itens);
        EXPECT_NE(erro.find(c.erro), std::string::npos) << erro;
        EXPECT_EQ(Fotografar(App()), antes) << Diferenca(Fotografar(App()), antes);
        EXPECT_FALSE(DiarioExiste());
    }
}

TEST_F(TrocaArquivosTest, AFailureAtAnyStepLeavesTheFolderAsItWas)
{
    auto itens = MontarPequeno();
    const Foto antes = Fotografar(App());
    Foto depois;
    std::map<Op, int> chamadas;
    {
        FailingFileOperations contagem;
        ASSERT_EQ(Trocar(itens), "");
        depois = Fotografar(App());
        for (Op op : {Op::kMove, Op::kReplace, Op::kRemove, Op::kCreateDirectories, Op::kCreateFile, Op::kSetMode,
                      Op::kSetTime, Op::kSync, Op::kOverwrite})
            chamadas[op] = contagem.calls(op);
    }
    ASSERT_EQ(chamadas[Op::kMove], 8) << "3 with an older backup, 2 for each other replaced file, 1 for a new one";
    for (const auto& [op, total] : chamadas) {
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE("operation " + std::to_string(int(op)) + " call " + std::to_string(n));
            itens = MontarPequeno();
            std::string erro;
            {
                FailingFileOperations falha;
                falha.failCall(op, n);
                erro = Trocar(itens);
            }
            if (!erro.empty()) {
                EXPECT_EQ(Fotografar(App()), antes) << erro << Diferenca(Fotografar(App()), antes);
                EXPECT_FALSE(DiarioExiste());
                continue;
            }
            // Only the clean-up after the swap failed: the next recovery
            // finishes it. An older backup that could not be deleted stays
            // under its stamped name.
            EXPECT_EQ(TTrocaArquivos::Recuperar(kDiario), "");
            Foto agora = Fotografar(App());
            for (auto it = agora.begin(); it != agora.end();)
                it = std::regex_match(it->first, std::regex("PROG-[0-9]{9,}\\.old")) &&
                             it->second == "420:prog mais antigo" && op == Op::kRemove
                         ? agora.erase(it)
                         : std::next(it);
            EXPECT_EQ(agora, depois) << Diferenca(agora, depois);
            EXPECT_FALSE(DiarioExiste());
        }
    }
}

TEST_F(TrocaArquivosTest, AnUndoThatFailsIsFinishedByTheNextRecovery)
{
    const auto itens = MontarPequeno();
    const Foto antes = Fotografar(App());
    std::string erro;
    {
        FailingFileOperations falha;
        // Moves 1-3 are the first item's (older backup aside, target to
        // backup, new file in); the 4th, the library to its backup, fails,
        // and so does the first step of the undo.
        falha.failCall(Op::kMove, 4);
        falha.failCall(Op::kMove, 5);
        erro = Trocar(itens);
    }
    EXPECT_NE(erro.find("Arquivos não restaurados:"), std::string::npos) << erro;
    EXPECT_NE(erro.find("PROG.exe"), std::string::npos) << erro;
    ASSERT_TRUE(DiarioExiste());

    // The next run recovers first; here the recovery is asked for directly.
    EXPECT_EQ(TTrocaArquivos::Recuperar(kDiario), "");
    EXPECT_EQ(Fotografar(App()), antes) << Diferenca(Fotografar(App()), antes);
    EXPECT_FALSE(DiarioExiste());
    EXPECT_EQ(TTrocaArquivos::Recuperar(kDiario), "") << "nothing left to do";
}

TEST_F(TrocaArquivosTest, APreparedFileIsMovedInAndConsumedEitherWay)
{
    auto itens = MontarPequeno();
    Escrever("C:\\APP\\.prog.preparado", "prog preparado");
    TTrocaArquivos troca(kDiario);
    troca.AdicionarPreparado("C:\\APP\\.prog.preparado", "C:\\APP\\PROG.exe", "C:\\APP\\PROG.old");
    ASSERT_EQ(troca.Executar(), "");
    EXPECT_EQ(readFile(App() / "PROG.exe"), "prog preparado");
    EXPECT_EQ(fs::status(App() / "PROG.exe").permissions() & fs::perms(0777), fs::perms(0755));
    EXPECT_FALSE(fs::exists(App() / ".prog.preparado"));

    // A refused run deletes it too: a staged file never lingers.
    itens = MontarPequeno();
    Escrever("C:\\APP\\.prog.preparado", "prog preparado");
    TTrocaArquivos recusada(kDiario);
    recusada.AdicionarPreparado("C:\\APP\\.prog.preparado", "C:\\APP\\PROG.exe", "");
    recusada.AdicionarPreparado("C:\\APP\\lib.so", "C:\\APP\\PROG.exe", "");
    EXPECT_NE(recusada.Executar().find("Alvo repetido"), std::string::npos);
    EXPECT_FALSE(fs::exists(App() / ".prog.preparado"));
    EXPECT_EQ(readFile(App() / "PROG.exe"), "prog antigo");
}

// A generated file is written once the journal names the run, straight to a
// hidden name beside its target, with the mode of the file it replaces; the
// run then swaps it in as a copied one. A generator that fails (a damaged
// archive, a full disk) undoes the run: the folder as before, its files gone.
TEST_F(TrocaArquivosTest, AGeneratedFileIsWrittenOnceTheJournalNamesItAndGoesWithAFailedRun)
{
    auto itens = MontarPequeno();
    const Foto antes = Fotografar(App());
    std::vector<std::string> vistos;
    TTrocaArquivos troca(kDiario);
    for (const TItemTeste& i : itens)
        troca.AdicionarGerado("C:\\PACOTE\\pacote.zip", i.Alvo, i.Backup);
    const auto gerar = Gerador(itens);
    std::vector<std::string> backups;
    ASSERT_EQ(troca.Executar([&](const TTrocaArquivos::TNovos& pNovos) {
        EXPECT_TRUE(DiarioExiste()) << "the journal names the files before they are written";
        for (std::size_t k = 0; k < itens.size(); ++k) {
            const auto novo = pNovos(k);
            vistos.push_back(fs::path(novo.Caminho).parent_path().filename().string() + " " +
                             std::to_string(novo.Modo) + " " + (fs::exists(novo.Caminho) ? "existe" : "livre") + " " +
                             (fs::path(novo.Caminho).filename().string().rfind('.', 0) == 0 ? "oculto" : "visivel"));
        }
        return gerar(pNovos);
    }), "");
    // prog.exe replaces PROG.exe (0755), PROG.dll 0640, lib.so 0644; novo.txt is new (0: the caller's own).
    EXPECT_EQ(vistos, (std::vector<std::string>{"APP 493 livre oculto", "APP 416 livre oculto", "APP 420 livre oculto",
                                                "SUB 0 livre oculto"}));
    const Foto esperado{{"PROG.exe", "493:prog novo"},    {"PROG.old", "493:prog antigo"},
                        {"PROG.dll", "416:dll nova"},     {"PROG-1.old", "416:dll antiga"},
                        {"lib.so", "420:lib nova"},       {"dados.ini", "420:fica"},
                        {"SUB", "493/"},                  {"SUB/novo.txt", "420:novo"}};
    EXPECT_EQ(Fotografar(App()), esperado) << Diferenca(Fotografar(App()), esperado);
    EXPECT_EQ(troca.Backups(), (std::vector<std::string>{"C:\\APP\\prog.old", "C:\\APP\\PROG-1.old", "", ""}));
    EXPECT_FALSE(DiarioExiste());

    // Failing after two files were written, or at once.
    for (const std::size_t escritos : {std::size_t(2), std::size_t(0)}) {
        SCOPED_TRACE(std::to_string(escritos) + " files written before the failure");
        itens = MontarPequeno();
        TTrocaArquivos falha(kDiario);
        for (const TItemTeste& i : itens)
            falha.AdicionarGerado("C:\\PACOTE\\pacote.zip", i.Alvo, i.Backup);
        const std::vector<TItemTeste> parte(itens.begin(), itens.begin() + std::ptrdiff_t(escritos));
        const std::string erro = falha.Executar([&](const TTrocaArquivos::TNovos& pNovos) {
            EXPECT_EQ(Gerador(parte)(pNovos), "");
            return std::string("arquivo ZIP danificado: CRC incorreto");
        });
        EXPECT_NE(erro.find("arquivo ZIP danificado: CRC incorreto"), std::string::npos) << erro;
        EXPECT_EQ(falha.Falha().Passo, TPassoTroca::tpPreparo);
        EXPECT_TRUE(falha.Falha().Restaurado);
        EXPECT_EQ(Fotografar(App()), antes) << Diferenca(Fotografar(App()), antes);
        EXPECT_FALSE(DiarioExiste());
    }
}

TEST_F(TrocaArquivosTest, AStopIsAnsweredBeforeTheNextFileAndUndoesTheRun)
{
    // Asked while the files are staged (copied, or renamed from sources given
    // up), and while they are swapped in.
    struct Caso {
        const char* Nome;
        bool Descartavel;
        Op Preparo;          // the operation that stages a file
        Op Quando;           // the 10th of these asks for the stop
        const char* Caminho; // ... when its path holds this
    } casos[] = {
        {"staging copies", false, Op::kCreateFile, Op::kCreateFile, "/APP/"},
        {"staging renames", true, Op::kMove, Op::kMove, "/PACOTE/"},
        {"swapping", false, Op::kCreateFile, Op::kMove, "/APP/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        auto itens = MontarGrande(30);
        const Foto antes = Fotografar(App());
        std::string erro;
        int criadosDepois = 0;
        {
            FailingFileOperations ops;
            int vistos = 0;
            ops.beforeEachCall([&](int, Op op, const fs::path& p) {
                const bool doCaso = p.string().find(c.Caminho) != std::string::npos;
                if (orvek::platform::stopRequested() && op == c.Preparo && (doCaso || op == Op::kCreateFile))
                    ++criadosDepois;
                if (op == c.Quando && doCaso && ++vistos == 10)
                    orvek::platform::requestStop();
            });
            erro = Trocar(itens, nullptr, c.Descartavel ? Como::Descartavel : Como::Copia);
        }
        orvek::platform::resetStopRequest();
        EXPECT_NE(erro.find("foi pedido que o serviço pare"), std::string::npos) << erro;
        EXPECT_EQ(Fotografar(App()), antes) << Diferenca(Fotografar(App()), antes);
        EXPECT_FALSE(DiarioExiste());
        EXPECT_LE(criadosDepois, 1) << "at most the file being staged when the stop came";
    }
}

// Runs `passo` in a child process that kills itself with SIGKILL just before
// its n-th file operation. True when the child was killed (false: it ended).
bool MatarNoPasso(int n, const std::function<void()>& passo)
{
    const pid_t filho = ::fork();
    if (filho == 0) {
        FailingFileOperations ops;
        ops.beforeEachCall([n](int conta, Op, const fs::path&) {
            if (conta == n)
                ::raise(SIGKILL);
        });
        passo();
        ::_exit(0);
    }
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    return WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
}

TEST_F(TrocaArquivosTest, AProcessKilledAtAnyPointIsRecoveredToAllOldOrAllNew)
{
    const int kArquivos = 120;
    // Staged by copy, by rename of sources given up (a rollback then deletes
    // them: their caller makes its unpack folder anew each run), and written
    // by the caller once the journal names them.
    for (const Como como : {Como::Copia, Como::Descartavel, Como::Gerado}) {
    SCOPED_TRACE(como == Como::Descartavel ? "sources given up" : como == Como::Gerado ? "generated" : "sources kept");
    auto itens = MontarGrande(kArquivos);
    const Foto antes = Fotografar(App());
    int total = 0;
    {
        FailingFileOperations contagem;
        contagem.beforeEachCall([&](int conta, Op, const fs::path&) { total = conta; });
        ASSERT_EQ(Trocar(itens, nullptr, como), "");
    }
    const Foto depois = Fotografar(App());
    ASSERT_NE(depois, antes);
    ASSERT_GT(total, 2 * kArquivos);

    // Every point of the run, sampled: the journal writes, the staging, the renames, the clean-up.
    int mortos = 0, novos = 0;
    const int passo = std::max(1, total / 30);
    for (int n = 1; n <= total + 1; n += (n < 6 || n > total - 6) ? 1 : passo) {
        SCOPED_TRACE("killed before operation " + std::to_string(n) + " of " + std::to_string(total));
        itens = MontarGrande(kArquivos);
        const bool morto = MatarNoPasso(n, [&] { (void)Trocar(itens, nullptr, como); });
        mortos += morto;
        ASSERT_EQ(TTrocaArquivos::Recuperar(kDiario), "");
        const Foto agora = Fotografar(App());
        if (agora == depois)
            ++novos;
        else
            ASSERT_EQ(agora, antes) << "neither all old nor all new:" << Diferenca(agora, antes);
        ASSERT_FALSE(DiarioExiste());
    }
    EXPECT_GT(mortos, 30);
    EXPECT_GT(novos, 0) << "some kills came after every file was swapped";
    EXPECT_LT(novos, mortos) << "most kills came before";
    }
}

TEST_F(TrocaArquivosTest, ARecoveryKilledInTheMiddleIsRecoveredAgain)
{
    auto itens = MontarGrande(60);
    const Foto antes = Fotografar(App());
    int total = 0, primeiraTroca = 0, ultimaTroca = 0;
    {
        FailingFileOperations contagem;
        contagem.beforeEachCall([&](int conta, Op op, const fs::path&) {
            total = conta;
            if (op == Op::kMove) { // the copies are staged by creating files: a move is a swap's
                primeiraTroca = primeiraTroca ? primeiraTroca : conta;
                ultimaTroca = conta;
            }
        });
        ASSERT_EQ(Trocar(itens), "");
    }
    const Foto depois = Fotografar(App());
    // Kills in the renames (rolled back) and in the clean-up (rolled forward);
    // the recovery killed anywhere, its deletion of the staged files included.
    for (int n : {(primeiraTroca + ultimaTroca) / 2, total - 8}) {
        int recuperacao = 0;
        itens = MontarGrande(60);
        ASSERT_TRUE(MatarNoPasso(n, [&] { (void)Trocar(itens); }));
        {
            FailingFileOperations contagem;
            contagem.beforeEachCall([&](int conta, Op, const fs::path&) { recuperacao = conta; });
            ASSERT_EQ(TTrocaArquivos::Recuperar(kDiario), "");
        }
        std::vector<int> pontos;
        for (int m = 1; m <= recuperacao; m += std::max(1, recuperacao / 12))
            pontos.push_back(m);
        for (int m = std::max(1, recuperacao - 3); m <= recuperacao; ++m)
            pontos.push_back(m);
        for (const int fim : pontos) {
            {
                SCOPED_TRACE("swap killed at " + std::to_string(n) + ", recovery at " + std::to_string(fim) + " of " +
                             std::to_string(recuperacao));
                itens = MontarGrande(60);
                ASSERT_TRUE(MatarNoPasso(n, [&] { (void)Trocar(itens); }));
                (void)MatarNoPasso(fim, [] { (void)TTrocaArquivos::Recuperar(kDiario); });
                ASSERT_EQ(TTrocaArquivos::Recuperar(kDiario), "");
                const Foto agora = Fotografar(App());
                ASSERT_TRUE(agora == antes || agora == depois) << Diferenca(agora, antes);
                ASSERT_FALSE(DiarioExiste());
            }
        }
    }
}

// Every name a run or a journal uses is checked on its text: below the root,
// whole names, no way up.
TEST_F(TrocaArquivosTest, ANameIsAcceptedOnlyBelowTheRootWithoutDotParts)
{
    const std::string r = root.root().lexically_normal().string();
    const struct {
        std::string nome;
        bool aceito;
    } casos[] = {
        {r + "/C/APP/x.exe", true},   {r + "//C//x", true},          {r + "/x", true},
        {r, false},                   {r + "/", false},              {r + "/C/APP/", false},
        {r + "/C/../../etc/x", false}, {r + "/C/./x", false},        {r + "/C/..", false},
        {r + "x/C/y", false},         {"/etc/passwd", false},        {"C/APP/x", false},
        {"", false},                  {r.substr(0, r.size() - 1) + "/x", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TrocaArquivosDiario::CaminhoAceito(c.nome), c.aceito) << c.nome;
}

// A journal of the earlier form (every name a whole path), left by a run of an
// earlier version killed between moving PROG.exe to its backup and moving the
// new file in, is rolled back as one of today's.
TEST_F(TrocaArquivosTest, AJournalOfTheEarlierFormIsStillRecovered)
{
    MontarPequeno();
    const Foto antes = Fotografar(App());
    fs::rename(App() / "PROG.old", App() / ".PROG.old.1.descarte");
    fs::rename(App() / "PROG.exe", App() / "PROG.old");
    Escrever("C:\\APP\\.PROG.exe.1.novo", "prog novo");
    const auto nome = [&](const char* n) { return (App() / n).string(); };
    const std::string origem = root.native("C:\\PACOTE\\prog.exe").string();
    root.writeFile(kDiario, "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t1110\t" + origem + "\t" + nome(".PROG.exe.1.novo") + "\t" +
                                nome("PROG.exe") + "\t" + nome("PROG.old") + "\t" + nome(".PROG.old.1.descarte") +
                                "\nFIM\t1\n");
    EXPECT_EQ(TTrocaArquivos::Recuperar(kDiario), "");
    EXPECT_EQ(Fotografar(App()), antes) << Diferenca(Fotografar(App()), antes);
    EXPECT_FALSE(DiarioExiste());
}

TEST_F(TrocaArquivosTest, AJournalThatIsNotOneOfOursIsSetAsideAndTouchesNothing)
{
    MontarPequeno();
    const std::string alvo = root.native("C:\\APP\\PROG.exe").string();
    const std::string novo = root.native("C:\\APP\\.PROG.exe.1.novo").string();
    const std::string bom = "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t0100\t\t" + novo + "\t" + alvo + "\t" +
                            root.native("C:\\APP\\PROG.old").string() + "\t\nFIM\t1\n";
    // A journal of the compact form with one item (its fields after "ITEM").
    auto compacto = [&](const std::string& pItem, const std::string& pOutraPasta = "") {
        return "ORVEK-TROCA 2\nFASE\ttroca  \nETIQUETA\t0000000a\nFONTE\t\nPASTA\t" + App().string() + "/\n" +
               (pOutraPasta.empty() ? "" : "PASTA\t" + pOutraPasta + "\n") + "ITEM\t" + pItem + "\nFIM\t1\n";
    };
    struct Caso {
        const char* nome;
        std::string texto;
    };
    const Caso casos[] = {
        {"empty", ""},
        {"other header", "ORVEK-TROCA 3\n" + bom.substr(bom.find('\n') + 1)},
        {"truncated", bom.substr(0, bom.size() - 7)},
        {"count differs", bom.substr(0, bom.size() - 2) + "2\n"},
        {"line after the end", bom + "ITEM\n"},
        {"unknown phase", "ORVEK-TROCA 1\nFASE\tquase\nFIM\t0\n"},
        {"bad flags", "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t01x0\t\t" + novo + "\t" + alvo + "\t\t\nFIM\t1\n"},
        {"bad escape", "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t0000\t\t" + novo + "\\q\t" + alvo + "\t\t\nFIM\t1\n"},
        {"dot-dot", "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t0000\t\t" + novo + "\t" + alvo + "/../../../etc/x\t\t\nFIM\t1\n"},
        {"outside the drives", "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t0000\t\t/tmp/a\t/tmp/b\t\t\nFIM\t1\n"},
        {"staged file in another folder",
         "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t1000\t" + alvo + "\t" + root.native("C:\\X\\n").string() + "\t" +
             alvo + "\t\t\nFIM\t1\n"},
        {"huge line", "ORVEK-TROCA 1\nFASE\ttroca\nITEM\t0000\t" + std::string(1 << 17, 'a') + "\nFIM\t1\n"},
        {"binary", std::string("\0\xff\x01ORVEK\n\n\t\t", 12)},
        // The compact form: folders numbered, bare names, "=" for a name the tag makes.
        {"folder number out of range", compacto("0100\t\t0:.PROG.exe.1.novo\t7:PROG.exe\t0:PROG.old\t")},
        {"bare name climbing out", compacto("0100\t\t0:..\t0:PROG.exe\t0:PROG.old\t")},
        {"bare name with a folder", compacto("0100\t\t0:../../../etc/x\t0:PROG.exe\t0:PROG.old\t")},
        {"tag name where none is made", compacto("0100\t\t=\t0:PROG.exe\t0:PROG.old\t")},
        {"tag name missing", compacto("1100\t0:PROG.old\t\t0:PROG.exe\t0:PROG.old\t")},
        {"common source without one", compacto("1100\t*\t=\t0:PROG.exe\t0:PROG.old\t")},
        {"folder outside the drives", compacto("0000\t\t1:a\t1:b\t\t", "/tmp/")},
        {"bad tag", compacto("0000\t\t0:a\t0:b\t\t").replace(36, 8, "zzzzzzzz")},
    };
    const Foto antes = Fotografar(App());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        root.writeFile(kDiario, c.texto);
        const std::string erro = TTrocaArquivos::Recuperar(kDiario);
        EXPECT_NE(erro.find("Diário de troca inválido"), std::string::npos) << erro;
        EXPECT_EQ(readFile(root.native(kDiario + ".invalido")), c.texto);
        EXPECT_FALSE(fs::exists(root.native(kDiario)));
        EXPECT_EQ(Fotografar(App()), antes);
    }
    // A file far larger than any journal is not read at all.
    fs::resize_file(root.writeFile(kDiario, bom), std::uintmax_t(1) << 30);
    EXPECT_NE(TTrocaArquivos::Recuperar(kDiario).find("grande demais"), std::string::npos);
    EXPECT_EQ(Fotografar(App()), antes);
}

} // namespace
