// TJanelaProgressoQt: see janela_progresso_qt.h.
#include "updater/janela_progresso_qt.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QWidget>

namespace {

// Bar steps: the bar counts in thousandths, so sizes beyond an int still show.
constexpr int kPassos = 1000;

// Closing the window by the window manager is a cancel too.
class TFiltroFechar : public QObject {
public:
    // Keeps a reference, so the flag must outlive the filter; both live in TDados.
    explicit TFiltroFechar(bool& pCancelada) : FCancelada(pCancelada) {}
    bool eventFilter(QObject* pObjeto, QEvent* pEvento) override
    {
        // Only notes the request. The base class answers false, so the event goes on to the
        // window, which still closes.
        if (pEvento->type() == QEvent::Close)
            FCancelada = true;
        return QObject::eventFilter(pObjeto, pEvento);
    }

private:
    bool& FCancelada;
};

} // namespace

// The flag is shared by the button, the close filter and Cancelada. Members are destroyed in
// reverse order, so the filter goes before the window and the flag goes last.
struct TJanelaProgressoQt::TDados {
    bool Cancelada = false;
    std::unique_ptr<QWidget> Janela;
    // The three plain pointers are children of Janela, which deletes them; they must not be
    // deleted here.
    QLabel* lbStatus = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnCancelar = nullptr;
    std::unique_ptr<TFiltroFechar> Filtro;
};

TJanelaProgressoQt::TJanelaProgressoQt() : F(std::make_unique<TDados>())
{
    F->Janela = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget* janela = F->Janela.get();
    janela->setObjectName("FrmAtualizadorAutomatico");
    janela->setFont(QFont("Tahoma", 8));
    janela->resize(483, 98);

    F->lbStatus = new QLabel("Status", janela);
    F->lbStatus->setObjectName("lbStatus");
    F->ProgressBar = new QProgressBar(janela);
    F->ProgressBar->setObjectName("ProgressBar");
    F->ProgressBar->setFixedSize(449, 26);
    F->ProgressBar->setRange(0, kPassos);
    F->ProgressBar->setValue(0);
    F->ProgressBar->setTextVisible(false);
    F->btnCancelar = new QPushButton("Cancelar", janela);
    F->btnCancelar->setObjectName("btnCancelar");
    // The connection ends with the button, which is destroyed with F, so the captured this stays
    // valid for as long as it can fire.
    QObject::connect(F->btnCancelar, &QPushButton::clicked, [this] { F->Cancelada = true; });

    auto* coluna = new QVBoxLayout(janela);
    coluna->setContentsMargins(17, 10, 17, 8);
    coluna->addWidget(F->lbStatus);
    coluna->addWidget(F->ProgressBar);
    // Created without a parent; addLayout below hands it to the column. The stretch before the
    // button pushes it to the right.
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(F->btnCancelar);
    coluna->addLayout(botoes);

    F->Filtro = std::make_unique<TFiltroFechar>(F->Cancelada);
    janela->installEventFilter(F->Filtro.get());
}

TJanelaProgressoQt::~TJanelaProgressoQt()
{
    // Hides the form first, while the filter and the window both still exist.
    Fechar();
    F->Janela->removeEventFilter(F->Filtro.get());
}

void TJanelaProgressoQt::Mostrar(const std::string& pTitulo)
{
    QWidget* janela = F->Janela.get();
    janela->setWindowTitle(QString::fromStdString(pTitulo));
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        janela->move(tela->availableGeometry().center() - janela->rect().center());
    // Cleared before the events are processed, so a cancel from an earlier showing is forgotten
    // while a click made from now on counts.
    F->Cancelada = false;
    janela->show();
    QCoreApplication::processEvents();
}

void TJanelaProgressoQt::DefinirStatus(const std::string& pTexto)
{
    F->lbStatus->setText(QString::fromStdString(pTexto));
    // Paints at once, because the caller may be busy and not return to an event loop soon.
    F->lbStatus->repaint();
}

void TJanelaProgressoQt::DefinirProgresso(int64_t pPosicao, int64_t pMaximo)
{
    // An unknown size shows an empty bar.
    const int64_t passo = pMaximo > 0 ? std::clamp<int64_t>(pPosicao, 0, pMaximo) * kPassos / pMaximo : 0;
    // The position is clamped before scaling, so the value stays within 0 to 1000 and the cast
    // loses nothing. Multiplying before dividing keeps the fraction: 50 of 100 gives 50 * 1000 /
    // 100 = 500, where dividing first would give 0. A position of 200 of 100 gives 1000.
    F->ProgressBar->setValue(static_cast<int>(passo));
}

void TJanelaProgressoQt::Mensagem(const std::string& pTexto)
{
    QMessageBox caixa(QMessageBox::Warning, F->Janela->windowTitle(), QString::fromStdString(pTexto),
                      QMessageBox::Ok);
    caixa.setObjectName("MensagemAtualizador");
    // The box has no parent window to be centred on, so it is placed by hand, as the form is in
    // Mostrar.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        caixa.move(tela->availableGeometry().center() - caixa.rect().center());
    // Runs its own event loop until the box is closed, so the form's events are handled meanwhile
    // too.
    caixa.exec();
}

bool TJanelaProgressoQt::Cancelada()
{
    // Clicks reach the flag only when events are processed, so a long task must call this
    // regularly for the button to work.
    QCoreApplication::processEvents();
    return F->Cancelada;
}

void TJanelaProgressoQt::Fechar()
{
    // A form already hidden is left alone, so the destructor can call this after an explicit
    // Fechar.
    if (F->Janela->isVisible()) {
        // The filter is off during hide(), so no event delivered by it can be taken for the user's
        // cancel. It is put back because the form may be shown again.
        F->Janela->removeEventFilter(F->Filtro.get());
        F->Janela->hide();
        F->Janela->installEventFilter(F->Filtro.get());
        QCoreApplication::processEvents();
    }
}

int TJanelaProgressoQt::MostrarModal(const std::string& pTitulo)
{
    QWidget* janela = F->Janela.get();
    janela->setWindowModality(Qt::ApplicationModal);
    Mostrar(pTitulo);
    while (janela->isVisible() && !F->Cancelada)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Fechar();
    janela->setWindowModality(Qt::NonModal);
    return janela->property("Tag").toInt();
}

QWidget* TJanelaProgressoQt::Janela() const { return F->Janela.get(); }
