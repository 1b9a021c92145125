// TPainelServico: the right half of the configurator's main window: the update
// service's state (read off the UI thread, then every 10 s), its menu of
// install, uninstall, start and stop, the record-list and log buttons, and the
// kit update that hands over to the updater.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>

#include "configurator/cursor_espera.h"
#include "foundation/atualizacao_sistemas.h"
#include "foundation/manipular_servicos.h"
#include "foundation/service_versao_sistema.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QWidget;
class TDMDados;
class TfrmConfigurador;

// What the panel works with. Every member is set; KitDoServico() gives the
// real ones. StatusServico runs on worker threads, everything else on the UI
// thread.
struct TDependenciasPainel {
    // TManipularServicos::StatusServico (with its 300 ms pause).
    std::function<TStatusServico(const std::string& pNome)> StatusServico;
    // Why the service's last start failed, as the service manager recorded it
    // (what `orvek-sc start` prints after "terminou ao iniciar: "); "" when it
    // started or never said. Runs where StatusServico runs.
    std::function<std::string(const std::string& pNome)> MotivoFalhaPartida;
    // TManipularServicos::Servico, hidden and silent; the exit code, and in
    // pErro (when given) why a command that could not run (-1, -2) failed.
    std::function<int32_t(TAcao pAcao, const std::string& pNome, const std::string& pExe, std::string* pErro)> Servico;
    // The fixed waits between a command and the next read.
    std::function<void(int32_t pMs)> Esperar;
    // The configurator's own file version.
    std::function<std::string()> VersaoPrograma;
    // TServiceVersaoSistema::BuscarVersaoSistema; raises as it does. Runs on a
    // worker thread.
    std::function<std::optional<TAtualizacaoSistemas>(const std::string&, const std::string&, TSemVersao*)>
        BuscarVersaoSistema;
    // Starts the program (Windows-form path) with the words as its arguments in
    // the folder, without waiting. "" when it started, else why not.
    std::function<std::string(const std::string& pExe, const std::vector<std::string>& pArgs,
                              const std::string& pPasta)>
        IniciarPrograma;
    // Whether this user may control services (the kit's service manager takes
    // commands from root only).
    std::function<bool()> PodeControlarServicos;
    // Today, as the updater's first word carries it.
    std::function<orvek::platform::DateTime()> Agora;

    static TDependenciasPainel KitDoServico();
};

class TPainelServico : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNomeServico = "OrvekSistemasUpdateService";
    static constexpr const char* kUpdaterExe = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe";
    static constexpr const char* kPastaKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

    // Builds the controls into pJanela's right half, wires the list buttons to
    // their windows (on pDM) and starts the first state read (FormCreate).
    TPainelServico(TfrmConfigurador& pJanela, TDMDados& pDM, TDependenciasPainel pDep);
    // Stops the timer and waits for the reads under way.
    ~TPainelServico() override;

    TStatusServico SituacaoServico() const { return FSituacaoServico; }
    // True once the first read, its follow-up and the timer's start are done.
    bool PrimeiraLeituraConcluida() const { return FPrimeiraLeitura; }
    // True while the kit update's version query runs (its button is off).
    bool BuscandoAtualizacao() const { return FBuscaAtualizacao.has_value(); }

    // The handlers, as the menu and the buttons call them.
    void IniciarServicoClick();
    void PararServicoClick();
    void InstalarServicoClick();
    void DesinstalarServicoClick();
    void MenuServicoPopup();
    // Checks for the updater, then asks the version-check API on a worker
    // thread and returns; the answer is taken on the UI thread.
    void btnBuscaAtualizacaoClick();
    void TimerStatusServicoTimer();

private:
    // One read of the service: its state and, when stopped, why its last
    // start failed.
    struct TLeitura {
        TStatusServico Status;
        std::string Motivo;
    };
    static TLeitura Ler(const TDependenciasPainel& pDep);

    void CriarControles(QWidget& pPainel);
    // Reads the state here and applies it.
    void AtualizarStatusServico();
    // The state table: caption, colour and the enabled items; below the
    // caption, why a stopped service did not start.
    void AplicarStatus(const TLeitura& pLeitura);
    void VerificarServico();
    // Starts a read on a worker; its result is applied on the UI thread unless
    // a newer read was applied first.
    void LerEstadoEmSegundoPlano(bool pPrimeira);
    void AplicarLeitura(uint64_t pSequencia, const TLeitura& pLeitura, bool pPrimeira);
    // What the version query of the kit update answered.
    struct TRespostaVersao {
        std::string Sistema, Versao;
        std::optional<TAtualizacaoSistemas> Nova;
        TSemVersao Motivo;
        std::string Erro; // the message of a query that raised; "" otherwise
    };
    // The answer, on the UI thread: the box, the question and the hand-over
    // to the updater.
    void ConcluirBuscaAtualizacao(const TRespostaVersao& pResposta);
    // Runs a service command; a user who may not control services is told so
    // (false) and nothing is run.
    bool Comando(TAcao pAcao);
    // A menu item's click: nothing when it is disabled.
    void Clicar(QAction* pItem);

    TfrmConfigurador& FJanela;
    TDMDados& FDM;
    TDependenciasPainel FDep;
    std::string FCaminhoServicoEXE;
    TStatusServico FSituacaoServico = TStatusServico::mErroDesconhecido;
    bool FPrimeiraLeitura = false;
    uint64_t FProximaSequencia = 1;
    uint64_t FUltimaAplicada = 0;
    std::vector<QFuture<void>> FLeituras;
    bool FFechando = false;
    // The version query under way, with the busy cursor it shows.
    std::optional<TCursorEspera> FBuscaAtualizacao;
    QFuture<void> FBusca;

    QGroupBox* gpServico;
    QLabel* lbStatusServico;
    QLabel* lbMotivoServico;
    QPushButton* btnService;
    QMenu* MenuServico;
    QAction* StatusServico;
    QAction* IniciarServico;
    QAction* PararServico;
    QAction* InstalarServico;
    QAction* DesinstalarServico;
    QTimer* TimerStatusServico;
    QPushButton* btnBuscaAtualizacao;
};
