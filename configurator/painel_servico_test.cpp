// The service panel: its state table and start-up rule against a scripted
// service, the kit update's five words, and one run against the kit's real
// service manager with a stand-in service program.
#include "configurator/painel_servico.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

#include "configurator/frm_configurador_fixture.h"
#include "foundation/registro_servico_atualizacao.h"
#include "platform/service_registry.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/scoped_tempos_servico.h"

namespace {

// A service as the panel sees it: its state moves with the commands given.
struct TServicoRoteirizado {
    // Guards Estado, Motivo, Comandos and PartidasSemEfeito: the panel reads the service on worker
    // threads while its commands and the test body run on the UI thread.
    std::mutex Trava;
    TStatusServico Estado = TStatusServico::mNaoInstalado;
    std::vector<TAcao> Comandos;
    int PartidasSemEfeito = 0;   // starts that leave it stopped
    std::string Motivo;          // why its last start failed, as the manager recorded it
    // The waits asked for, in ms and in order. They are only noted, so no test spends time in
    // them.
    std::vector<int32_t> Esperas;

    // Each function that touches the script captures this, so the script must outlive the use the
    // panel makes of them. Tests take this set and replace single members to change one answer.
    TDependenciasPainel Dependencias()
    {
        TDependenciasPainel d;
        d.StatusServico = [this](const std::string&) {
            std::lock_guard<std::mutex> l(Trava);
            return Estado;
        };
        d.MotivoFalhaPartida = [this](const std::string& pNome) {
            std::lock_guard<std::mutex> l(Trava);
            EXPECT_EQ(pNome, "OrvekSistemasUpdateService");
            return Motivo;
        };
        // Moves Estado as the command would, so the panel's next read sees the result. An install
        // leaves the service stopped, not running, which is why the panel must follow it with a
        // start.
        d.Servico = [this](TAcao pAcao, const std::string& pNome, const std::string&, std::string*) {
            std::lock_guard<std::mutex> l(Trava);
            EXPECT_EQ(pNome, "OrvekSistemasUpdateService");
            Comandos.push_back(pAcao);
            switch (pAcao) {
            case TAcao::mInstalar: Estado = TStatusServico::mParado; break;
            case TAcao::mDesinstalar: Estado = TStatusServico::mNaoInstalado; break;
            case TAcao::mParar: Estado = TStatusServico::mParado; break;
            case TAcao::mIniciar:
                // With PartidasSemEfeito = 2 the first start takes it to 1, the second to 0, and
                // the third sets mExecutando.
                if (PartidasSemEfeito > 0)
                    --PartidasSemEfeito;
                else
                    Estado = TStatusServico::mExecutando;
                break;
            }
            // Zero even for a start without effect: the panel can learn that the service did not
            // run only from its next read.
            return 0;
        };
        // Takes no lock, because the panel calls Esperar on the UI thread only.
        d.Esperar = [this](int32_t pMs) { Esperas.push_back(pMs); };
        d.VersaoPrograma = [] { return std::string("3.0.0.1"); };
        d.BuscarVersaoSistema = [](const std::string&, const std::string&, TSemVersao* pMotivo) {
            if (pMotivo)
                pMotivo->Motivo = msvNenhumaVersao;
            return std::optional<TAtualizacaoSistemas>();
        };
        // A non-empty answer means the program did not start. A test that expects the updater to
        // be launched must replace this one.
        d.IniciarPrograma = [](const std::string&, const std::vector<std::string>&, const std::string&) {
            return std::string("não esperado");
        };
        d.PodeControlarServicos = [] { return true; };
        // A fixed day, so that the updater's first word can be compared as text. The half day does
        // not show in that word.
        d.Agora = [] { return orvek::platform::DateTime(46382.5); };   // 26/12/2026
        return d;
    }
    std::vector<TAcao> Feitos()
    {
        // Returns a copy taken under the lock, so the caller compares a list that no later command
        // changes.
        std::lock_guard<std::mutex> l(Trava);
        return Comandos;
    }
};

// Builds the panel on the fixture's window and reads its controls by object name, as a user would
// see them.
class PainelServicoTest : public FrmConfiguradorFixture {
protected:
    TPainelServico& AbrirPainel(TDependenciasPainel pDep)
    {
        // Must exist before the panel is built: without the program the start-up rule shows a
        // message and runs no command.
        raiz.writeFile("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe", "programa");
        TfrmConfigurador& janela = AbrirJanela();
        painel = new TPainelServico(janela, dm, std::move(pDep));
        // The first read answers from a worker and is applied on the UI thread, so events must be
        // processed here. The wait also covers the follow-up commands, and tests may check them as
        // soon as this returns.
        EXPECT_TRUE(QTest::qWaitFor([this] { return painel->PrimeiraLeituraConcluida(); }, 5000));
        return *painel;
    }
    // The window without the service panel; what its start-up said is set aside.
    TfrmConfigurador& AbrirJanela()
    {
        TfrmConfigurador& janela = Abrir();
        // Lets the tests count boxes from zero and take Caixas[0] as the first thing the panel
        // said.
        mensagens.Caixas.clear();
        return janela;
    }
    QString Legenda() { return W<QLabel>("lbStatusServico")->text(); }
    // The reason shown below the caption ("" when hidden), without the breaks
    // offered at path separators.
    std::string Motivo()
    {
        // The text is a copy, so removing the zero-width spaces leaves the label as it is. Without
        // the removal a reason holding a path would not equal the plain text the tests expect.
        auto* rotulo = W<QLabel>("lbMotivoServico");
        return rotulo->isVisible() ? rotulo->text().remove(QChar(0x200B)).toStdString() : "";
    }
    // Clicks "Busca Atualização" and waits for the version query's answer.
    void BuscarAtualizacao()
    {
        // The click returns before the answer is there. When no query was started, as with a
        // missing updater file, the wait ends at its first check.
        painel->btnBuscaAtualizacaoClick();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !painel->BuscandoAtualizacao(); }, 5000));
    }
    // pItem is the action's object name, which has to match the one the panel gave it.
    bool Habilitado(const char* pItem) { return janela->findChild<QAction*>(pItem)->isEnabled(); }

    TServicoRoteirizado servico;
    TPainelServico* painel = nullptr;   // owned by the window
};

TEST_F(PainelServicoTest, NotInstalledAtStartIsInstalledAndStartedWhileItShowsStopped)
{
    // Two idle starts make the panel repeat the command, which a service that ran at once would
    // not show.
    servico.PartidasSemEfeito = 2;
    AbrirPainel(servico.Dependencias());
    // Install, then starts while it reads as stopped (two without effect, the
    // third runs it); VerificarServico's own start is skipped: "Iniciar" is off.
    EXPECT_EQ(servico.Feitos(), (std::vector<TAcao>{TAcao::mInstalar, TAcao::mIniciar, TAcao::mIniciar, TAcao::mIniciar}));
    EXPECT_EQ(Legenda(), "Executando");
    EXPECT_EQ(W<QLabel>("lbStatusServico")->styleSheet(), "color: #008000;");
    EXPECT_FALSE(Habilitado("IniciarServico"));
    EXPECT_TRUE(Habilitado("PararServico"));
    EXPECT_FALSE(Habilitado("InstalarServico"));
    EXPECT_FALSE(Habilitado("StatusServico"));
    // The timer starts only after the first read and its follow-up, so a periodic read cannot mix
    // with the install and the starts.
    EXPECT_TRUE(janela->findChild<QTimer*>("TimerStatusServico")->isActive());
    EXPECT_EQ(janela->findChild<QTimer*>("TimerStatusServico")->interval(), 10000);
    // The starts without effect are repeated silently; no box tells the user about them.
    EXPECT_TRUE(mensagens.Caixas.empty());
}

TEST_F(PainelServicoTest, TheStateTableAndWhatEachStartStateDoes)
{
    // One state found at start-up, the commands it must lead to, and what the panel shows once
    // those commands are done.
    struct Caso {
        const char* nome;
        TStatusServico inicial;
        std::vector<TAcao> comandos;
        const char* legenda;
        const char* cor;
        bool instalar, desinstalar, iniciar, parar;
    };
    // The four flags are instalar, desinstalar, iniciar and parar after start-up, not in the
    // initial state. All the cases end running, so only parar is true in each.
    const Caso casos[] = {
        {"running: nothing", TStatusServico::mExecutando, {}, "Executando", "#008000", false, false, false, true},
        {"stopped: started once", TStatusServico::mParado, {TAcao::mIniciar}, "Executando", "#008000", false, false, false, true},
        {"error: started (every item on)", TStatusServico::mErroDesconhecido, {TAcao::mIniciar}, "Executando", "#008000",
         false, false, false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A fresh script for each case, so Feitos holds that case's commands alone.
        TServicoRoteirizado s;
        s.Estado = caso.inicial;
        AbrirPainel(s.Dependencias());
        EXPECT_EQ(s.Feitos(), caso.comandos);
        EXPECT_EQ(Legenda().toStdString(), caso.legenda);
        EXPECT_EQ(W<QLabel>("lbStatusServico")->styleSheet().toStdString(), std::string("color: ") + caso.cor + ";");
        EXPECT_EQ(Habilitado("InstalarServico"), caso.instalar);
        EXPECT_EQ(Habilitado("DesinstalarServico"), caso.desinstalar);
        EXPECT_EQ(Habilitado("IniciarServico"), caso.iniciar);
        EXPECT_EQ(Habilitado("PararServico"), caso.parar);
        // Destroys the window, and with it the panel, while s is still alive: the panel's
        // functions point into s. It also leaves painel dangling until the next AbrirPainel sets
        // it.
        janela.reset();
    }

    // Stopped shows as "Pausado"; a paused read leaves the display as it was.
    TServicoRoteirizado s;
    s.Estado = TStatusServico::mExecutando;
    TPainelServico& p = AbrirPainel(s.Dependencias());
    // The click sends the command, waits and reads the state again before it returns, so the
    // caption can be checked at once.
    p.PararServicoClick();
    EXPECT_EQ(Legenda(), "Pausado");
    EXPECT_TRUE(Habilitado("IniciarServico"));
    EXPECT_TRUE(Habilitado("DesinstalarServico"));
    // The last wait asked for is the one between the stop command and the read that follows it.
    EXPECT_EQ(s.Esperas.back(), 400);
    {
        std::lock_guard<std::mutex> l(s.Trava);
        s.Estado = TStatusServico::mPausado;
    }
    // Opening the menu reads the state on the calling thread, so no wait is needed before the
    // checks.
    p.MenuServicoPopup();
    EXPECT_EQ(Legenda(), "Pausado");
    // The state kept and the state shown may differ: mPausado is remembered, though the caption
    // still comes from the earlier stopped read.
    EXPECT_EQ(p.SituacaoServico(), TStatusServico::mPausado);
}

TEST_F(PainelServicoTest, AMissingServiceProgramIsSaidOnceAndNothingIsRun)
{
    TfrmConfigurador& janela = AbrirJanela();
    // Built by hand, since AbrirPainel would write the service program that has to be absent here.
    painel = new TPainelServico(janela, dm, servico.Dependencias());   // no OrvekUpdateService.exe
    ASSERT_TRUE(QTest::qWaitFor([this] { return painel->PrimeiraLeituraConcluida(); }, 5000));
    EXPECT_TRUE(servico.Feitos().empty());
    // One box in all: the missing file ends the start-up rule, and no start is tried after the
    // install that could not be done.
    ASSERT_EQ(Textos().size(), 1u);
    EXPECT_EQ(Textos()[0], "Arquivo C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe não encontrado.");
    EXPECT_EQ(Legenda(), "Não instalado");
}

TEST_F(PainelServicoTest, AnOlderReadNeverOverwritesANewerOne)
{
    // The first read is slow and answers "stopped"; meanwhile a menu read says running.
    std::atomic<bool> soltar{false};
    TDependenciasPainel d = servico.Dependencias();
    servico.Estado = TStatusServico::mExecutando;
    // Tells the two reads apart by their thread: the first one runs on a worker and is held back,
    // the menu's runs on the UI thread and answers at once.
    d.StatusServico = [&](const std::string&) {
        if (QThread::currentThread() != qApp->thread()) {   // the first read, on its worker
            while (!soltar)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return TStatusServico::mParado;
        }
        return TStatusServico::mExecutando;
    };
    raiz.writeFile("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe", "programa");
    TfrmConfigurador& janela = AbrirJanela();
    painel = new TPainelServico(janela, dm, d);
    // This read begins after the first one and is applied before it, so the late "stopped" answer
    // must be dropped.
    painel->MenuServicoPopup();
    EXPECT_EQ(Legenda(), "Executando");
    // Released only after the newer read is on display. Released earlier, the order of the two
    // answers would be left to the threads.
    soltar = true;
    // The first read counts as done even when its result was too old to be applied; otherwise this
    // wait would time out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return painel->PrimeiraLeituraConcluida(); }, 5000));
    EXPECT_EQ(Legenda(), "Executando");
    EXPECT_EQ(painel->SituacaoServico(), TStatusServico::mExecutando);
    EXPECT_TRUE(servico.Feitos().empty());   // running: nothing to start
}

TEST_F(PainelServicoTest, AUserWhoMayNotControlServicesIsToldSo)
{
    TDependenciasPainel d = servico.Dependencias();
    // The service is not installed here, so start-up wants to install it. The refusal comes before
    // the command, which is why the script sees nothing.
    d.PodeControlarServicos = [] { return false; };
    AbrirPainel(d);
    EXPECT_TRUE(servico.Feitos().empty());
    ASSERT_FALSE(Textos().empty());
    EXPECT_NE(Textos()[0].find("administrador (root)"), std::string::npos) << Textos()[0];
}

TEST_F(PainelServicoTest, ACommandThatCannotRunIsSaidOnceNotShownAsAStoppedService)
{
    TDependenciasPainel d = servico.Dependencias();
    // Estado stays mNaoInstalado, as nothing ran. The -1 says that the command could not be run,
    // and pErro carries the reason that the panel puts after its own words.
    d.Servico = [&](TAcao pAcao, const std::string&, const std::string&, std::string* pErro) {
        servico.Comandos.push_back(pAcao);
        if (pErro)
            *pErro = "o gerenciador de serviços não foi encontrado: \"/usr/sbin/orvek-sc\"";
        return -1;
    };
    AbrirPainel(d);
    // The install could not run: no start is tried after it, and the reason is shown.
    EXPECT_EQ(servico.Feitos(), (std::vector<TAcao>{TAcao::mInstalar}));
    ASSERT_EQ(Textos().size(), 1u);
    EXPECT_EQ(Textos()[0], "Não foi possível executar o comando do serviço OrvekSistemasUpdateService: o gerenciador "
                           "de serviços não foi encontrado: \"/usr/sbin/orvek-sc\"");
}

TEST_F(PainelServicoTest, KitUpdateAnsweredYesStopsTheServiceStartsTheUpdaterWithFiveWordsAndCloses)
{
    servico.Estado = TStatusServico::mExecutando;
    TDependenciasPainel d = servico.Dependencias();
    std::vector<std::string> nomes;
    // Runs on a worker thread. The test reads nomes only after BuscarAtualizacao has seen the
    // answer taken, so the two never touch it at once.
    d.BuscarVersaoSistema = [&](const std::string& pNome, const std::string& pVersao, TSemVersao*) {
        nomes.push_back(pNome + " " + pVersao);
        TAtualizacaoSistemas a;
        a.Versao = "3.0.0.2";
        return std::optional<TAtualizacaoSistemas>(a);
    };
    std::vector<std::string> iniciado;
    d.IniciarPrograma = [&](const std::string& pExe, const std::vector<std::string>& pArgs, const std::string& pPasta) {
        // The program first, the folder second, then the words in the order they were passed.
        iniciado = {pExe, pPasta};
        iniciado.insert(iniciado.end(), pArgs.begin(), pArgs.end());
        return std::string();
    };
    AbrirPainel(d);
    // Written after the panel was opened: the updater is looked for at the click, not when the
    // panel is built.
    raiz.writeFile(TPainelServico::kUpdaterExe, "updater");
    // The answers are queued before the click, in the order in which the questions come.
    mensagens.ResponderSim();   // update now
    mensagens.ResponderNao();   // and do not save the settings on the way out
    BuscarAtualizacao();
    EXPECT_EQ(nomes, std::vector<std::string>{"Orvek_Update13 3.0.0.1"});   // 3001 >= 3000: "13" appended
    // The question first; closing the window may then ask to save the settings.
    ASSERT_GE(mensagens.Caixas.size(), 1u);
    EXPECT_EQ(mensagens.Caixas[0].Mensagem, "Existe uma nova versão do Orvek Update, deseja atualizar agora?\r\n"
                                            "Versão Atual: 3.0.0.1\r\nNova Versão: 3.0.0.2");
    // The stop is the last command: once the updater has started, the panel leaves the service for
    // it to start again.
    EXPECT_EQ(servico.Feitos().back(), TAcao::mParar);
    // The program, the folder and five words make seven entries.
    ASSERT_EQ(iniciado.size(), 7u);
    EXPECT_EQ(iniciado[0], TPainelServico::kUpdaterExe);
    EXPECT_EQ(iniciado[1], TPainelServico::kPastaKit);
    const std::vector<std::string> claras = {"26/12/2026", "Orvek_Update13", "3.0.0.1", "OrvekSistemasUpdateService",
                                             "OrvekUpdateService.exe"};
    // The words travel encoded, and Criptografia with "D" gives back the clear text. Word i sits
    // at 2 + i, after the program and the folder, so the last one (i = 4) is entry 6.
    for (size_t i = 0; i < claras.size(); ++i)
        EXPECT_EQ(TOrvekUtil::Criptografia("D", iniciado[2 + i]), claras[i]) << i;
    EXPECT_FALSE(janela->isVisible());
    // The updater reads that the service was running, so it starts it again whatever fails.
    std::string erro;
    // The record stays in the kit folder after the window has closed, for the updater to read.
    const auto registro = TRegistroServicoAtualizacao::Ler(TPainelServico::kPastaKit, erro);
    ASSERT_TRUE(registro) << erro;
    EXPECT_EQ(registro->Servico, "OrvekSistemasUpdateService");
    // True although the service is stopped by now: the record holds the state from before the
    // stop.
    EXPECT_TRUE(registro->Executando);
}

TEST_F(PainelServicoTest, KitUpdateRecordsTheServiceBeforeTheStopAndStartsItAgainWhenTheUpdaterCannotStart)
{
    servico.Estado = TStatusServico::mExecutando;
    TDependenciasPainel d = servico.Dependencias();
    d.BuscarVersaoSistema = [](const std::string&, const std::string&, TSemVersao*) {
        // An answer with empty fields still counts as a new version: having a value is what brings
        // up the question.
        return std::optional<TAtualizacaoSistemas>(TAtualizacaoSistemas{});
    };
    const auto registro = raiz.native(std::string(TPainelServico::kPastaKit) + TRegistroServicoAtualizacao::kArquivo);
    bool registradoAntes = false;
    // A copy of the scripted command. Calling d.Servico from inside the new function would call
    // that function itself.
    auto servicoRoteirizado = d.Servico;
    d.Servico = [&](TAcao pAcao, const std::string& pNome, const std::string& pExe, std::string* pErro) {
        // Looked at while the stop is being carried out. The record is gone again by the end of
        // the test, so a later look could not show that it came first.
        if (pAcao == TAcao::mParar)
            registradoAntes = std::filesystem::exists(registro);
        return servicoRoteirizado(pAcao, pNome, pExe, pErro);
    };
    // Any text means that the updater did not start, and it is quoted in the second box.
    d.IniciarPrograma = [](const std::string&, const std::vector<std::string>&, const std::string&) {
        return std::string("não executável");
    };
    AbrirPainel(d);
    raiz.writeFile(TPainelServico::kUpdaterExe, "updater");
    mensagens.ResponderSim();
    BuscarAtualizacao();
    EXPECT_TRUE(registradoAntes);
    // The service was running at start-up, so both commands come from the kit update: the stop,
    // then the start that undoes it.
    EXPECT_EQ(servico.Feitos(), (std::vector<TAcao>{TAcao::mParar, TAcao::mIniciar}));
    EXPECT_EQ(servico.Estado, TStatusServico::mExecutando);
    // No updater is there to act on the record, so it is removed along with the undone stop.
    EXPECT_FALSE(std::filesystem::exists(registro));
    ASSERT_EQ(mensagens.Caixas.size(), 2u);
    EXPECT_NE(mensagens.Caixas[1].Mensagem.find("não executável"), std::string::npos) << mensagens.Caixas[1].Mensagem;
    EXPECT_TRUE(janela->isVisible());
}

TEST_F(PainelServicoTest, KitUpdateAnswers)
{
    // One outcome of the click. In each of them a single box is shown, the window stays open and
    // the service is left alone.
    struct Caso {
        const char* nome;
        const char* versao;
        bool updater;
        TMotivoSemVersao motivo;
        const char* sistemaPedido;   // "" when nothing may be asked
        const char* texto;
        bool lanca = false;          // the query raises after its log-in
    };
    const Caso casos[] = {
        {"no updater file", "3.0.0.1", false, msvNenhumaVersao, "",
         "O arquivo C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe não encontrado, ajuste antes de continuar"},
        {"nothing newer", "2.9.9.9", true, msvNenhumaVersao, "Orvek_Update", "O Orvek Update esta na ultima versão: 2.9.9.9"},
        {"log-in refused: no claim of being up to date", "3.0.0.1", true, msvLoginRecusado, "Orvek_Update13",
         "Não foi possível verificar a versão do Orvek Update: recusado"},
        {"query that fails after its log-in", "3.0.0.1", true, msvNenhum, "Orvek_Update13", "HTTP 500 em Versao", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TServicoRoteirizado s;
        // Already running, so start-up sends no command and the empty Feitos below speaks for the
        // click alone.
        s.Estado = TStatusServico::mExecutando;
        TDependenciasPainel d = s.Dependencias();
        d.VersaoPrograma = [&] { return std::string(caso.versao); };
        std::string pedido;
        d.BuscarVersaoSistema = [&](const std::string& pNome, const std::string&, TSemVersao* pMotivo) {
            pedido = pNome;
            // Thrown on the worker thread. The panel has to carry the message over to the UI
            // thread, where it is shown just as it was raised.
            if (caso.lanca)
                throw std::runtime_error("HTTP 500 em Versao");
            pMotivo->Motivo = caso.motivo;
            // Set in every case that returns, but shown only for the refused log-in: "nothing
            // newer" must not quote it.
            pMotivo->Mensagem = "recusado";
            return std::optional<TAtualizacaoSistemas>();
        };
        AbrirPainel(d);
        if (caso.updater)
            raiz.writeFile(TPainelServico::kUpdaterExe, "updater");
        mensagens.Caixas.clear();
        BuscarAtualizacao();
        EXPECT_EQ(pedido, caso.sistemaPedido);
        ASSERT_EQ(mensagens.Caixas.size(), 1u);
        EXPECT_EQ(mensagens.Caixas[0].Mensagem, caso.texto);
        EXPECT_TRUE(janela->isVisible());
        EXPECT_TRUE(s.Feitos().empty());
        // The cases share one file tree. An updater left behind would make a later case without
        // the file depend on the order of the table.
        if (caso.updater)
            std::filesystem::remove(raiz.native(TPainelServico::kUpdaterExe));
        janela.reset();
    }
}

TEST_F(PainelServicoTest, AStoppedServiceShowsWhyItsLastStartFailed)
{
    const std::string motivo =
        "\"/var/lib/orvek/C/ORVEKSISTEMAS/Orvek_Update/Orvek_Deploy.ini\": [Seguranca] Chave deve ter 68 caracteres (tem 5)";
    servico.Estado = TStatusServico::mParado;
    // The service is already installed, so start-up tries one start and leaves it at that; the
    // repeated starts belong to a fresh install.
    servico.PartidasSemEfeito = 100;   // it refuses every start
    servico.Motivo = motivo;
    TPainelServico& p = AbrirPainel(servico.Dependencias());
    EXPECT_EQ(servico.Feitos(), std::vector<TAcao>{TAcao::mIniciar});
    EXPECT_EQ(Legenda(), "Pausado");
    EXPECT_EQ(Motivo(), "O serviço terminou ao iniciar: " + motivo);
    // Compared without removing anything: the tooltip carries the plain text, without the break
    // characters the label has.
    EXPECT_EQ(W<QLabel>("lbMotivoServico")->toolTip().toStdString(), "O serviço terminou ao iniciar: " + motivo);
    // Shown whole: the window makes room for all its lines.
    auto* rotulo = W<QLabel>("lbMotivoServico");
    // heightForWidth is the height the wrapped text needs at the label's present width. The layout
    // settles only as events are processed, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([rotulo] { return rotulo->height() >= rotulo->heightForWidth(rotulo->width()); }, 5000))
        << rotulo->height() << " < " << rotulo->heightForWidth(rotulo->width());

    // Running (the manager keeps an old reason until a start succeeds): no reason.
    {
        std::lock_guard<std::mutex> l(servico.Trava);
        servico.Estado = TStatusServico::mExecutando;
    }
    // Motivo is still set in the script, so it is the running state that hides the reason and not
    // an empty text.
    p.MenuServicoPopup();
    EXPECT_EQ(Legenda(), "Executando");
    EXPECT_EQ(Motivo(), "");
    // Stopped by hand after a good start: nothing to say.
    {
        std::lock_guard<std::mutex> l(servico.Trava);
        servico.Estado = TStatusServico::mParado;
        servico.Motivo.clear();
    }
    // Returns before the state is known, unlike the menu's read, so the caption has to be waited
    // for.
    p.TimerStatusServicoTimer();   // the timer's read, on a worker
    EXPECT_TRUE(QTest::qWaitFor([this] { return Legenda() == "Pausado"; }, 5000));
    EXPECT_EQ(Motivo(), "");
}

TEST_F(PainelServicoTest, TheListButtonsFollowTheSettingsFileAfterEverySaveAndTest)
{
    // Both buttons must refresh the list buttons, so the whole scene is played once for each.
    for (const char* botao : {"btnTestarConexao", "cxBtGravar"}) {
        SCOPED_TRACE(botao);
        // The second round must start from a new computer too. The window goes first, then the
        // held configuration and the files, before the new settings are written and opened.
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        std::filesystem::remove_all(raiz.native("C:\\REZ7"));
        dm.FServidorIni.clear();
        Ini("[Geral]\r\nBanco=0\r\n");
        AbrirPainel(servico.Dependencias());   // a new computer: no SERVIDOR.INI yet
        // One digit for each button in the order of the list: "0001" means that only btnRegLog is
        // enabled.
        auto habilitados = [this] {
            std::string estados;
            for (const char* nome : {"btnRegEstacao", "btnRegPacote", "btnRegAtualizacao", "btnRegLog"})
                estados += W<QPushButton>(nome)->isEnabled() ? '1' : '0';
            return estados;
        };
        EXPECT_EQ(habilitados(), "0001");
        VeltraSemServidor();   // the back-office is installed meanwhile
        Digitar("edtPathVeltra", "C:\\REZ7\\VELTRA\\");
        Clicar(botao);         // its database refuses: the file is known all the same
        // The same panel is still open: the buttons follow the settings without a restart.
        EXPECT_EQ(habilitados(), "1111");
    }
}

TEST_F(PainelServicoTest, TheVersionQueryRunsBehindAUsableWindowWithTheBusyCursor)
{
    // Shared between the test and the query's worker: perguntou says that the query has begun,
    // soltar lets it end.
    std::atomic<bool> perguntou{false}, soltar{false}, noTrabalhador{false};
    std::atomic<int> chamadas{0};
    TDependenciasPainel d = servico.Dependencias();
    d.BuscarVersaoSistema = [&](const std::string&, const std::string&, TSemVersao* pMotivo) {
        ++chamadas;
        // Stored before perguntou, so that the test, once it sees perguntou, reads a value that
        // has been set.
        noTrabalhador = QThread::currentThread() != qApp->thread();
        perguntou = true;
        // A silent server; given up after a while so a query on the UI thread
        // fails the test instead of hanging it.
        for (int i = 0; i < 1000 && !soltar; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pMotivo->Motivo = msvNenhumaVersao;
        return std::optional<TAtualizacaoSistemas>();
    };
    servico.Estado = TStatusServico::mExecutando;
    AbrirPainel(d);
    raiz.writeFile(TPainelServico::kUpdaterExe, "updater");
    auto* botao = W<QPushButton>("btnBuscaAtualizacao");
    QTest::mouseClick(botao, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return perguntou.load(); }, 5000));
    // A query run on the UI thread would hold the click for 1000 waits of 10 ms, about 10 s, and
    // then fail here.
    EXPECT_TRUE(noTrabalhador);
    // Meanwhile: busy cursor, the button off (a second click asks nothing),
    // and the window answers.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_FALSE(botao->isEnabled());
    // Sent to a disabled button. The count of one call at the end proves that it asked nothing.
    QTest::mouseClick(botao, Qt::LeftButton);
    // Typing reaches the edit only if the UI thread is free to handle events while the query is
    // pending.
    Digitar("edtPathVeltra", "C:\\OUTRO\\");
    EXPECT_EQ(Edit("edtPathVeltra")->text(), "C:\\OUTRO\\");
    EXPECT_TRUE(mensagens.Caixas.empty());

    soltar = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !painel->BuscandoAtualizacao(); }, 5000));
    EXPECT_EQ(Textos(), std::vector<std::string>{"O Orvek Update esta na ultima versão: 3.0.0.1"});
    EXPECT_EQ(chamadas, 1);
    // Null means that no override cursor is left: the busy cursor was taken off as often as it was
    // set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(botao->isEnabled());
}

TEST_F(PainelServicoTest, TheRealServiceManagerInstallsAndStartsTheService)
{
    if (!orvek::platform::ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "the kit's service manager takes commands from root only";
    orvek::testing::ScopedTemposServico tempos;
    // Placed before the panel is built, and the reason AbrirPainel is not used: that would write
    // plain text over this program.
    orvek::testing::ScopedStandInService programa(raiz.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe"));
    TDependenciasPainel d = TDependenciasPainel::KitDoServico();
    TfrmConfigurador& janela = AbrirJanela();
    painel = new TPainelServico(janela, dm, d);
    ASSERT_TRUE(QTest::qWaitFor([this] { return painel->PrimeiraLeituraConcluida(); }, 30000));
    // Asks the service manager itself, so the check does not rest on the panel's caption alone.
    EXPECT_EQ(orvek::platform::ServiceRegistry::queryState("OrvekSistemasUpdateService"),
              orvek::platform::ServiceState::kRunning);
    EXPECT_EQ(Legenda(), "Executando");
    painel->PararServicoClick();
    EXPECT_EQ(Legenda(), "Pausado");
    // Also takes the service out of the real manager, so that nothing stays installed after the
    // test.
    painel->DesinstalarServicoClick();
    EXPECT_EQ(Legenda(), "Não instalado");
    // Textos()[0] is evaluated only when the check fails, and then there is at least one box to
    // quote.
    EXPECT_TRUE(mensagens.Caixas.empty()) << Textos()[0];
}

TEST_F(PainelServicoTest, TheRealServiceManagerSaysWhyTheServiceDidNotStart)
{
    if (!orvek::platform::ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "the kit's service manager takes commands from root only";
    orvek::testing::ScopedTemposServico tempos;
    orvek::testing::ScopedStandInService programa(raiz.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe"),
                                                  "OrvekSistemasUpdateService", "fail-start");
    TfrmConfigurador& janela = AbrirJanela();
    painel = new TPainelServico(janela, dm, TDependenciasPainel::KitDoServico());
    // The wait covers the install and each refused start. That it ends at all shows that the panel
    // gives up on a service that never runs.
    ASSERT_TRUE(QTest::qWaitFor([this] { return painel->PrimeiraLeituraConcluida(); }, 60000));
    // Installed, then every start refused: stopped, with the manager's reason.
    EXPECT_EQ(Legenda(), "Pausado");
    // The panel supplies the words up to the colon; the rest is the reason kept by the service
    // manager.
    EXPECT_EQ(Motivo(), "O serviço terminou ao iniciar: o serviço recusou a partida");
    painel->DesinstalarServicoClick();
    EXPECT_EQ(Legenda(), "Não instalado");
    // The reason belongs to the stopped state, so it goes away with the uninstall.
    EXPECT_EQ(Motivo(), "");
}

} // namespace
