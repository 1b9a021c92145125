// TPainelServico: the service panel's controls, state reads, menu commands and
// the kit update.
#include "configurator/painel_servico.h"

#include <QAction>
#include <QCursor>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrent>

#include "configurator/frm_base_registro.h"
#include "configurator/frm_configurador.h"
#include "configurator/frm_reg_log.h"
#include "configurator/mensagem.h"
#include "configurator/texto_qt.h"
#include "foundation/orvek_update_util.h"
#include "foundation/registro_servico_atualizacao.h"
#include "foundation/versionamento_sistema.h"
#include "platform/date_time.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "platform/win_path.h"

namespace {

// How one service state is shown: its caption, its colour and which menu commands it allows. The
// captions are also compared as text in VerificarServico, so "Executando" and "Não instalado" must
// be changed in both places.
struct TLinhaEstado {
    TStatusServico Status;
    const char* Legenda;
    const char* Cor;
    bool Instalar, Desinstalar, Iniciar, Parar;
};

// A stopped service shows as "Pausado"; mPausado is not in the table and
// leaves the display as it was.
const TLinhaEstado kEstados[] = {
    {TStatusServico::mNaoInstalado, "Não instalado", "#800000", true, false, false, false},
    {TStatusServico::mParado, "Pausado", "#FF0000", false, true, true, false},
    {TStatusServico::mErroDesconhecido, "Com Erro", "#FFFF00", true, true, true, true},
    {TStatusServico::mExecutando, "Executando", "#008000", false, false, false, true},
};

// The reason below the state's caption, inside the 200-pixel column.
constexpr int kLarguraMotivo = 180;

// A 200 x 50 button of the column, its 32-pixel glyph beside the caption.
QPushButton* BotaoColuna(QWidget* pPai, const char* pNome, const char* pTexto, QStyle::StandardPixmap pGlifo)
{
    auto* botao = new QPushButton(QString::fromUtf8(pTexto), pPai);
    botao->setObjectName(pNome);
    botao->setFixedSize(200, 50);
    // Some style glyphs come at 16 pixels only: all are drawn at 32.
    const QPixmap glifo = pPai->style()->standardIcon(pGlifo).pixmap(QSize(32, 32));
    botao->setIcon(QIcon(glifo.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    botao->setIconSize(QSize(32, 32));
    return botao;
}

// The window's own sub-windows live only while shown; a failure to show one
// is said, never thrown into the event loop.
template <typename TJanela, typename... TArgs>
void MostrarModal(QWidget* pDono, TArgs&... pArgs)
{
    try {
        TJanela janela(pDono, pArgs...);
        janela.exec();
    } catch (const std::exception& e) {
        TMensagem::MsgOrvekAviso(e.what());
    }
}

} // namespace

// The real bindings behind the panel's state reads, service commands, version query, launch and
// clock. StatusServico, MotivoFalhaPartida and BuscarVersaoSistema are also called from worker
// threads, so whatever is put in their place must not touch widgets.
TDependenciasPainel TDependenciasPainel::KitDoServico()
{
    TDependenciasPainel d;
    d.StatusServico = [](const std::string& pNome) { return TManipularServicos::StatusServico(pNome); };
    d.MotivoFalhaPartida = [](const std::string& pNome) { return orvek::platform::ServiceRegistry::startError(pNome); };
    d.Servico = [](TAcao pAcao, const std::string& pNome, const std::string& pExe, std::string* pErro) {
        return TManipularServicos::Servico(pAcao, pNome, pExe, 0, true, pErro);
    };
    d.Esperar = [](int32_t pMs) { TManipularServicos::Esperar(pMs); };
    d.VersaoPrograma = [] { return TVersionamentoSistema::VersaoEXE(""); };
    d.BuscarVersaoSistema = [](const std::string& pNome, const std::string& pVersao, TSemVersao* pMotivo) {
        return TServiceVersaoSistema::BuscarVersaoSistema(pNome, pVersao, pMotivo);
    };
    d.IniciarPrograma = [](const std::string& pExe, const std::vector<std::string>& pArgs, const std::string& pPasta) {
        const std::optional<std::filesystem::path> exe = orvek::platform::toNativePath(pExe);
        const std::optional<std::filesystem::path> pasta = orvek::platform::toNativePath(pPasta);
        if (!exe || !pasta)
            return std::string("caminho inválido");
        // The program's own path goes first, as argv[0], ahead of the caller's words. The returned
        // text is the error, and an empty one means the program was started.
        std::vector<std::string> argv{exe->string()};
        argv.insert(argv.end(), pArgs.begin(), pArgs.end());
        auto iniciado = orvek::platform::startDetachedIn(argv, pasta->string());
        return iniciado ? std::string() : iniciado.status().message();
    };
    d.PodeControlarServicos = [] { return orvek::platform::ServiceRegistry::isPrivileged(); };
    d.Agora = [] { return orvek::platform::nowDateTime(); };
    return d;
}

TPainelServico::TPainelServico(TfrmConfigurador& pJanela, TDMDados& pDM, TDependenciasPainel pDep)
    : QObject(&pJanela), FJanela(pJanela), FDM(pDM), FDep(std::move(pDep)),
      FCaminhoServicoEXE(pJanela.CaminhoServicoEXE())
{
    CriarControles(*pJanela.PainelServico());
    // Comes after the controls exist, since the result is written into them. As the first read, it
    // also triggers the startup check and starts the timer when it is applied.
    LerEstadoEmSegundoPlano(true);
}

TPainelServico::~TPainelServico()
{
    FFechando = true;
    // Stopped before the waits, so that no tick adds a read to the list being waited on. Results
    // already queued for the UI thread find the panel gone and do nothing.
    TimerStatusServico->stop();
    for (QFuture<void>& leitura : FLeituras)
        leitura.waitForFinished();
    // Returns at once when no query was ever started; otherwise closing waits for the query to
    // end.
    FBusca.waitForFinished();
}

void TPainelServico::CriarControles(QWidget& pPainel)
{
    auto* coluna = qobject_cast<QVBoxLayout*>(pPainel.layout());
    if (!coluna)
        coluna = new QVBoxLayout(&pPainel);

    gpServico = new QGroupBox("Status Serviço", &pPainel);
    gpServico->setObjectName("gpServico");
    // The id selector keeps the grey background on the group itself instead of passing it on to
    // the labels inside.
    gpServico->setStyleSheet("#gpServico { background: #E9E9E9; }");
    lbStatusServico = new QLabel("Status Serviço", gpServico);
    lbStatusServico->setObjectName("lbStatusServico");
    lbStatusServico->setAlignment(Qt::AlignCenter);
    QFont fonte = lbStatusServico->font();
    fonte.setPixelSize(21);
    lbStatusServico->setFont(fonte);
    // Why a stopped service did not start: small, below the caption, only then.
    lbMotivoServico = new QLabel(gpServico);
    lbMotivoServico->setObjectName("lbMotivoServico");
    lbMotivoServico->setWordWrap(true);
    lbMotivoServico->setFixedWidth(kLarguraMotivo);
    lbMotivoServico->setAlignment(Qt::AlignCenter);
    lbMotivoServico->setStyleSheet("color: #FF0000; font-size: 11px;");
    lbMotivoServico->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbMotivoServico->hide();
    auto* grupo = new QVBoxLayout(gpServico);
    grupo->addWidget(lbStatusServico);
    grupo->addWidget(lbMotivoServico);
    coluna->addWidget(gpServico);

    btnService = BotaoColuna(&pPainel, "btnService", "Serviço", QStyle::SP_ComputerIcon);
    auto* btnRegLog = BotaoColuna(&pPainel, "btnRegLog", "Registro de Log", QStyle::SP_FileDialogDetailedView);
    auto* btnRegEstacao = BotaoColuna(&pPainel, "btnRegEstacao", "Registro de Estação", QStyle::SP_DesktopIcon);
    auto* btnRegPacote = BotaoColuna(&pPainel, "btnRegPacote", "Registro de Pacote", QStyle::SP_DriveHDIcon);
    auto* btnRegAtualizacao =
        BotaoColuna(&pPainel, "btnRegAtualizacao", "Registro de Atualização", QStyle::SP_FileDialogInfoView);
    btnBuscaAtualizacao = BotaoColuna(&pPainel, "btnBuscaAtualizacao", "Busca Atualização", QStyle::SP_BrowserReload);
    for (QPushButton* botao : {btnService, btnRegLog, btnRegEstacao, btnRegPacote, btnRegAtualizacao, btnBuscaAtualizacao})
        coluna->addWidget(botao);
    coluna->addStretch();
    // The list buttons follow the window's rule (a settings-file path is set).
    for (QPushButton* botao : {btnRegEstacao, btnRegPacote, btnRegAtualizacao})
        botao->setEnabled(FJanela.BotoesRegistroHabilitados());

    MenuServico = new QMenu(&pPainel);
    MenuServico->setObjectName("MenuServico");
    auto item = [this](const char* pNome, const char* pTexto) {
        QAction* acao = MenuServico->addAction(QString::fromUtf8(pTexto));
        acao->setObjectName(pNome);
        return acao;
    };
    StatusServico = item("StatusServico", "Status");
    // Never clickable: this item only displays the state, and its text is what VerificarServico
    // reads.
    StatusServico->setEnabled(false);
    MenuServico->addSeparator();
    IniciarServico = item("IniciarServico", "Iniciar");
    PararServico = item("PararServico", "Parar");
    MenuServico->addSeparator();
    InstalarServico = item("InstalarServico", "Instalar");
    DesinstalarServico = item("DesinstalarServico", "Desinstalar");

    TimerStatusServico = new QTimer(this);
    TimerStatusServico->setObjectName("TimerStatusServico");
    // Ten seconds, but not started here: AplicarLeitura starts it once the first read has been
    // dealt with.
    TimerStatusServico->setInterval(10000);

    // Every handler says what failed; nothing escapes to the event loop.
    auto seguro = [](auto pFuncao) {
        // Takes the handler by value and returns a slot that owns its copy, since the slot
        // outlives this function.
        return [pFuncao] {
            try {
                pFuncao();
            } catch (const std::exception& e) {
                TMensagem::MsgOrvekAviso(e.what());
            }
        };
    };
    connect(IniciarServico, &QAction::triggered, this, seguro([this] { IniciarServicoClick(); }));
    connect(PararServico, &QAction::triggered, this, seguro([this] { PararServicoClick(); }));
    connect(InstalarServico, &QAction::triggered, this, seguro([this] { InstalarServicoClick(); }));
    connect(DesinstalarServico, &QAction::triggered, this, seguro([this] { DesinstalarServicoClick(); }));
    // Reads the state just before the menu is shown, so the enabled commands match the service now
    // and not the last tick, which may be ten seconds old.
    connect(MenuServico, &QMenu::aboutToShow, this, seguro([this] { MenuServicoPopup(); }));
    connect(btnService, &QPushButton::clicked, this, [this] { MenuServico->popup(QCursor::pos()); });
    connect(TimerStatusServico, &QTimer::timeout, this, [this] { TimerStatusServicoTimer(); });
    connect(btnBuscaAtualizacao, &QPushButton::clicked, this, seguro([this] { btnBuscaAtualizacaoClick(); }));
    // Local pointers, so the lambdas below copy them instead of capturing references to locals.
    // Dereferencing dm at the call hands each window the same data module.
    QWidget* dono = &FJanela;
    TDMDados* dm = &FDM;
    connect(btnRegLog, &QPushButton::clicked, this, [dono] { MostrarModal<TfrmRegLog>(dono); });
    connect(btnRegEstacao, &QPushButton::clicked, this, [dono, dm] { MostrarModal<TfrmEstacao>(dono, *dm); });
    connect(btnRegPacote, &QPushButton::clicked, this, [dono, dm] { MostrarModal<TfrmPacote>(dono, *dm); });
    connect(btnRegAtualizacao, &QPushButton::clicked, this, [dono, dm] { MostrarModal<TfrmAtualizacao>(dono, *dm); });
}

// Uses only its argument and no widget, which is why it can run both on a worker and on the UI
// thread. The reason is asked for only when the service is stopped; in any other state it stays
// empty and the label is hidden.
TPainelServico::TLeitura TPainelServico::Ler(const TDependenciasPainel& pDep)
{
    TLeitura leitura{pDep.StatusServico(kNomeServico), {}};
    if (leitura.Status == TStatusServico::mParado)
        leitura.Motivo = pDep.MotivoFalhaPartida(kNomeServico);
    return leitura;
}

// Copies one table row to the display. For mParado that gives "Pausado" in red, with Desinstalar
// and Iniciar enabled and the other two disabled. A state without a row changes nothing here,
// although the callers have already stored it in FSituacaoServico.
void TPainelServico::AplicarStatus(const TLeitura& pLeitura)
{
    for (const TLinhaEstado& linha : kEstados) {
        if (linha.Status != pLeitura.Status)
            continue;
        StatusServico->setText(QString::fromUtf8(linha.Legenda));
        lbStatusServico->setText(StatusServico->text());
        lbStatusServico->setStyleSheet(QString("color: %1;").arg(linha.Cor));
        InstalarServico->setEnabled(linha.Instalar);
        DesinstalarServico->setEnabled(linha.Desinstalar);
        IniciarServico->setEnabled(linha.Iniciar);
        PararServico->setEnabled(linha.Parar);
        const QString motivo =
            pLeitura.Motivo.empty() ? QString() : QString::fromUtf8("O serviço terminou ao iniciar: ") + Q(pLeitura.Motivo);
        // The tooltip keeps the plain text; only the label gets the break marks added below.
        lbMotivoServico->setToolTip(motivo);
        // Long paths break at their separators instead of widening the panel.
        QString quebravel = motivo;
        // U+200B is a zero-width space: invisible, but word wrap may break there. "/opt/x" can
        // then split after either slash.
        quebravel.replace('/', QStringLiteral("/\u200B")).replace('\\', QStringLiteral("\\\u200B"));
        lbMotivoServico->setText(quebravel);
        // The whole reason, on as many lines as it takes: the window grows for it.
        lbMotivoServico->setMinimumHeight(motivo.isEmpty() ? 0 : lbMotivoServico->heightForWidth(kLarguraMotivo));
        lbMotivoServico->setVisible(!motivo.isEmpty());
        return;
    }
}

// Reads on the UI thread and returns with both FSituacaoServico and the display updated, which the
// command handlers rely on for their next step.
void TPainelServico::AtualizarStatusServico()
{
    const TLeitura leitura = Ler(FDep);
    FSituacaoServico = leitura.Status;
    // A read made here is newer than any read still under way.
    FUltimaAplicada = FProximaSequencia++;
    AplicarStatus(leitura);
}

// Starts a read on a worker and returns at once. The number is taken at the start, so reads are
// ranked by when they began, not by when they finish.
void TPainelServico::LerEstadoEmSegundoPlano(bool pPrimeira)
{
    const uint64_t sequencia = FProximaSequencia++;
    // A copy, so the worker never reaches into the panel while reading.
    const TDependenciasPainel dep = FDep;
    QPointer<TPainelServico> painel(this);
    // Without this the list would grow by one at every tick. Reads still running must stay in it,
    // because the destructor waits for them.
    FLeituras.erase(std::remove_if(FLeituras.begin(), FLeituras.end(), [](const QFuture<void>& f) { return f.isFinished(); }),
                    FLeituras.end());
    FLeituras.push_back(QtConcurrent::run([dep, painel, sequencia, pPrimeira] {
        const TLeitura leitura = Ler(dep);
        // Back on the UI thread; a closed panel takes nothing.
        QMetaObject::invokeMethod(
            qApp, [painel, sequencia, leitura, pPrimeira] {
                if (painel)
                    painel->AplicarLeitura(sequencia, leitura, pPrimeira);
            },
            Qt::QueuedConnection);
    }));
}

void TPainelServico::AplicarLeitura(uint64_t pSequencia, const TLeitura& pLeitura, bool pPrimeira)
{
    if (FFechando)
        return;
    // An older read never overwrites a newer one.
    if (pSequencia > FUltimaAplicada) {
        FUltimaAplicada = pSequencia;
        FSituacaoServico = pLeitura.Status;
        AplicarStatus(pLeitura);
    }
    // Outside the sequence test on purpose: opening the menu during the first read makes that read
    // outdated, but the startup check and the timer still depend on it.
    if (pPrimeira) {
        try {
            // Runs before the timer starts, so no periodic read begins while the service is being
            // installed or started. The start comes after the catch, so it happens even if the
            // check throws.
            VerificarServico();
        } catch (const std::exception& e) {
            TMensagem::MsgOrvekAviso(e.what());
        }
        TimerStatusServico->start();
        FPrimeiraLeitura = true;
    }
}

void TPainelServico::TimerStatusServicoTimer()
{
    // Not a first read: a tick only refreshes the display and never installs or starts the
    // service.
    LerEstadoEmSegundoPlano(false);
}

void TPainelServico::MenuServicoPopup()
{
    AtualizarStatusServico();
}

// Goes through the action, so the same handler runs as for a user's click. It runs directly, and
// the state is already refreshed when this returns.
void TPainelServico::Clicar(QAction* pItem)
{
    if (pItem->isEnabled())
        pItem->trigger();
}

// Brings the service up when the panel opens, installing it first if needed.
void TPainelServico::VerificarServico()
{
    if (StatusServico->text() == "Executando")
        return;
    if (StatusServico->text() == "Não instalado")
        Clicar(InstalarServico);
    // The text is read again because the install may have changed it: "Não instalado" becomes
    // "Pausado" after a successful install, and the start is then tried if the install did not
    // already manage it. After a failed install the text is unchanged and the start is skipped.
    if (StatusServico->text() != "Não instalado")
        Clicar(IniciarServico);
}

// Sends one command to the service manager. False means it was not carried out and the user has
// already been told, so callers just return.
bool TPainelServico::Comando(TAcao pAcao)
{
    if (!FDep.PodeControlarServicos()) {
        TMensagem::MsgOrvekAviso("O serviço " + std::string(kNomeServico) +
                                 " só pode ser instalado, iniciado ou parado pelo administrador (root).");
        return false;
    }
    std::string erro;
    // Only a negative result counts as a command that could not run. Any other result says nothing
    // about the service's state, which the callers read afterwards.
    if (FDep.Servico(pAcao, kNomeServico, FCaminhoServicoEXE, &erro) < 0) {
        // The command itself could not run (the service manager missing, a
        // command that hung): said, not shown as a service that merely stays stopped.
        TMensagem::MsgOrvekAviso("Não foi possível executar o comando do serviço " + std::string(kNomeServico) +
                                 (erro.empty() ? std::string(".") : ": " + erro));
        return false;
    }
    return true;
}

void TPainelServico::IniciarServicoClick()
{
    if (!Comando(TAcao::mIniciar))
        return;
    // Gives the service 200 ms to change state before it is read; an immediate read could still
    // show the old one.
    FDep.Esperar(200);
    AtualizarStatusServico();
}

void TPainelServico::InstalarServicoClick()
{
    if (!orvek::platform::fileExists(FCaminhoServicoEXE)) {
        TMensagem::MsgOrvekAviso("Arquivo " + FCaminhoServicoEXE + " não encontrado.");
        return;
    }
    if (!Comando(TAcao::mInstalar))
        return;
    FDep.Esperar(200);
    AtualizarStatusServico();
    // Up to six start attempts, and only while the service is seen as stopped: running, in error
    // or not installed ends the loop. Each attempt waits 200 ms in IniciarServicoClick and 200 ms
    // here, so with the first wait that is at most 2600 ms, plus the time of the commands.
    for (int tentativa = 0; tentativa < 6 && FSituacaoServico == TStatusServico::mParado; ++tentativa) {
        IniciarServicoClick();
        FDep.Esperar(200);
        AtualizarStatusServico();
    }
}

// Does not stop the service first: the table enables this command only for a stopped service or
// one in error.
void TPainelServico::DesinstalarServicoClick()
{
    if (!orvek::platform::fileExists(FCaminhoServicoEXE)) {
        TMensagem::MsgOrvekAviso("Arquivo " + FCaminhoServicoEXE + " não encontrado.");
        return;
    }
    if (!Comando(TAcao::mDesinstalar))
        return;
    FDep.Esperar(200);
    AtualizarStatusServico();
}

void TPainelServico::PararServicoClick()
{
    if (!Comando(TAcao::mParar))
        return;
    // Twice the wait used after the other commands before the new state is read.
    FDep.Esperar(400);
    AtualizarStatusServico();
}

void TPainelServico::btnBuscaAtualizacaoClick()
{
    if (!orvek::platform::fileExists(kUpdaterExe)) {
        TMensagem::MsgOrvekAviso("O arquivo " + std::string(kUpdaterExe) + " não encontrado, ajuste antes de continuar");
        return;
    }
    // The optional holds the busy cursor and also marks that a query is running;
    // ConcluirBuscaAtualizacao empties it.
    if (FBuscaAtualizacao)
        return; // one query at a time
    // Worked out before the busy state is set, so an exception here reaches the handler's message
    // without leaving the button disabled.
    const std::string versao = FDep.VersaoPrograma();
    const std::string sistema = TOrvekUpdateUtil::NomeSistemaUpdater(versao);

    // The query may wait long on a silent server: it runs on a worker, the
    // window stays usable and shows that it is busy meanwhile.
    FBuscaAtualizacao.emplace(Qt::BusyCursor);
    btnBuscaAtualizacao->setEnabled(false);
    // Only this function is copied to the worker, not the panel or the whole set of dependencies.
    const auto buscar = FDep.BuscarVersaoSistema;
    QPointer<TPainelServico> painel(this);
    FBusca = QtConcurrent::run([buscar, painel, sistema, versao] {
        // Carries the system and version that were asked about, so the conclusion speaks of the
        // same values as the query.
        TRespostaVersao resposta{sistema, versao, std::nullopt, {}, {}};
        // Errors travel back as text. An exception leaving the worker would skip the queued call,
        // keeping the button disabled, and would come out of waitForFinished() in the destructor
        // instead.
        try {
            resposta.Nova = buscar(sistema, versao, &resposta.Motivo);
        } catch (const std::exception& e) {
            resposta.Erro = e.what();
        } catch (...) {
            resposta.Erro = "erro desconhecido";
        }
        // Back on the UI thread; a closed panel takes nothing.
        QMetaObject::invokeMethod(
            qApp, [painel, resposta] {
                if (!painel || painel->FFechando)
                    return;
                try {
                    painel->ConcluirBuscaAtualizacao(resposta);
                } catch (const std::exception& e) {
                    TMensagem::MsgOrvekAviso(e.what());
                }
            },
            Qt::QueuedConnection);
    });
}

void TPainelServico::ConcluirBuscaAtualizacao(const TRespostaVersao& pResposta)
{
    // First of all, so that every way out below, and every box shown on the way, has the normal
    // cursor and an enabled button.
    FBuscaAtualizacao.reset();
    btnBuscaAtualizacao->setEnabled(true);
    if (!pResposta.Erro.empty()) {
        // A query that failed after its log-in.
        TMensagem::MsgOrvekAviso(pResposta.Erro);
        return;
    }
    const std::string& sistema = pResposta.Sistema;
    const std::string& versao = pResposta.Versao;
    const std::optional<TAtualizacaoSistemas>& nova = pResposta.Nova;
    const TSemVersao& motivo = pResposta.Motivo;
    if (!nova) {
        // No check took place: never told as "the latest version".
        if (motivo.Motivo != msvNenhumaVersao && motivo.Motivo != msvNenhum) {
            TMensagem::MsgOrvekAviso("Não foi possível verificar a versão do Orvek Update: " + motivo.Mensagem);
            return;
        }
        TMensagem::MsgOrvekConfirmacao("O Orvek Update esta na ultima versão: " + versao);
        return;
    }
    if (!TMensagem::MsgOrvekPergunta("Existe uma nova versão do Orvek Update, deseja atualizar agora?\r\nVersão Atual: " +
                                     versao + "\r\nNova Versão: " + nova->Versao.value_or("")))
        return;

    // Built before the service or its record is touched, so a failure here leaves both as they
    // were.
    auto palavras =
        TOrvekUpdateUtil::PalavrasAtualizador(FDep.Agora(), sistema, versao, kNomeServico, "OrvekUpdateService.exe");
    if (!palavras) {
        TMensagem::MsgOrvekAviso(palavras.status().message());
        return;
    }
    // The service is stopped only once the updater can read that it was
    // running: it starts it again after the update, whatever fails.
    std::string erroRegistro;
    const std::optional<TRegistroServicoAtualizacao> anterior = TRegistroServicoAtualizacao::Ler(kPastaKit, erroRegistro);
    // When the service is not running, or this user may not control it, it is left alone and no
    // record is written; the updater is started all the same.
    const bool parar = FSituacaoServico == TStatusServico::mExecutando && FDep.PodeControlarServicos();
    if (parar) {
        // Starts from the existing record, if there is one, so its other fields are kept and only
        // the service name and the running mark are set.
        TRegistroServicoAtualizacao registro = anterior.value_or(TRegistroServicoAtualizacao{});
        registro.Servico = kNomeServico;
        registro.Executando = true;
        // Written before the stop: if it fails, the update is given up with the service still
        // running.
        if (const std::string erro = registro.Gravar(kPastaKit); !erro.empty()) {
            TMensagem::MsgOrvekAviso("Não foi possível registrar o estado do serviço em " + std::string(kPastaKit) + ": " + erro);
            return;
        }
        FDep.Servico(TAcao::mParar, kNomeServico, FCaminhoServicoEXE, nullptr);
    }
    const std::string erro = FDep.IniciarPrograma(kUpdaterExe, *palavras, kPastaKit);
    // Undoes the preparation: the service is started again and the earlier record put back, or the
    // new one deleted when there was none before. With parar false nothing was changed, so there
    // is nothing to undo.
    if (!erro.empty()) {
        if (parar) {
            FDep.Servico(TAcao::mIniciar, kNomeServico, FCaminhoServicoEXE, nullptr);
            (void)(anterior ? anterior->Gravar(kPastaKit) : TRegistroServicoAtualizacao::Apagar(kPastaKit));
        }
        TMensagem::MsgOrvekAviso("Não foi possível iniciar " + std::string(kUpdaterExe) + ": " + erro);
        return;
    }
    // Reached only after the updater has started; the window closes and leaves the rest to it.
    FJanela.close();
}
