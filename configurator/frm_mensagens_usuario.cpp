// The message box: layout, the per-kind set-up, details, countdown and focus.
#include "configurator/frm_mensagens_usuario.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kAlturaSuperior = 22;
constexpr int kAlturaInferior = 49;
constexpr int kAlturaRecolhidaPadrao = 220;
constexpr int kAlturaEspandidaPadrao = 440;
constexpr int kLarguraPadrao = 520;
constexpr int kLinhasAntesDeRolar = 10;

// Texts come with CR LF line breaks; the memo wants one break per line.
QString Q(const std::string& pTexto) { return QString::fromStdString(pTexto).replace("\r\n", "\n"); }

// The parent owns the button and deletes it. The object name matters beyond tests: showEvent looks
// up the button to focus by it. An ampersand in the caption makes the next letter its Alt
// shortcut.
QPushButton* NovoBotao(QWidget* pPai, const char* pNome, const char* pTexto) {
    auto* botao = new QPushButton(QString::fromUtf8(pTexto), pPai);
    botao->setObjectName(pNome);
    botao->setFixedSize(85, 30);
    return botao;
}

QLabel* NovaImagem(QWidget* pPai, const char* pNome, QStyle::StandardPixmap pIcone) {
    auto* imagem = new QLabel(pPai);
    imagem->setObjectName(pNome);
    // An icon may deliver a pixmap smaller than asked for. The fixed square with centred content
    // keeps the message text at the same place whatever the style provides.
    imagem->setFixedSize(64, 64);
    imagem->setAlignment(Qt::AlignCenter);
    imagem->setPixmap(pPai->style()->standardIcon(pIcone).pixmap(64, 64));
    return imagem;
}

// These two kinds take their text from FListaMensagem, the others from FMensagem.
bool EhLista(TTipoMensagem pTipo) {
    return pTipo == TTipoMensagem::MListaAviso || pTipo == TTipoMensagem::MListaConfirmacao;
}

} // namespace

// Builds the widgets for all kinds of message once; ConfigurarTela later shows the ones that a
// kind needs. The window flags leave a title bar without a close button, so the answer comes from
// the buttons, the timer or Esc.
TFrmMensagensUsuario::TFrmMensagensUsuario()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("FrmMensagensUsuario");
    setWindowTitle(QString::fromUtf8("Atenção"));
    setModal(true);
    // The rules select widgets by object name, so renaming one below without changing it here
    // silently loses its colours.
    setStyleSheet("#FrmMensagensUsuario, #pnlCentral, #pnlInferior, #espacoLivre { background: #FFFFFF; }"
                  "#pnlSuperior { background: #286C0B; }"
                  "#lblTipoMensagem { color: #FFFFFF; font-weight: bold; font-size: 16px; }"
                  "#mmMensagem { font-size: 15px; border: none; background: #FFFFFF; }");

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    pnlSuperior = new QWidget(this);
    pnlSuperior->setObjectName("pnlSuperior");
    pnlSuperior->setAttribute(Qt::WA_StyledBackground);
    pnlSuperior->setFixedHeight(kAlturaSuperior);
    auto* superior = new QHBoxLayout(pnlSuperior);
    superior->setContentsMargins(8, 0, 8, 0);
    lblTipoMensagem = new QLabel("Aviso:", pnlSuperior);
    lblTipoMensagem->setObjectName("lblTipoMensagem");
    superior->addWidget(lblTipoMensagem);
    raiz->addWidget(pnlSuperior);

    pnlCentral = new QWidget(this);
    pnlCentral->setObjectName("pnlCentral");
    pnlCentral->setAttribute(Qt::WA_StyledBackground);
    auto* central = new QHBoxLayout(pnlCentral);
    central->setContentsMargins(4, 4, 4, 4);
    imgConfirmado = NovaImagem(pnlCentral, "imgConfirmado", QStyle::SP_DialogApplyButton);
    imgAlerta = NovaImagem(pnlCentral, "imgAlerta", QStyle::SP_MessageBoxWarning);
    imgErro = NovaImagem(pnlCentral, "imgErro", QStyle::SP_MessageBoxCritical);
    for (QLabel* imagem : {imgConfirmado, imgAlerta, imgErro})
        central->addWidget(imagem, 0, Qt::AlignTop);
    mmMensagem = new QPlainTextEdit(pnlCentral);
    mmMensagem->setObjectName("mmMensagem");
    mmMensagem->setReadOnly(true);
    mmMensagem->setFrameShape(QFrame::NoFrame);
    mmMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without focus the text can't take the keyboard away from the answer buttons.
    mmMensagem->setFocusPolicy(Qt::NoFocus);
    central->addWidget(mmMensagem, 1);
    raiz->addWidget(pnlCentral);

    mmDetalhe = new QPlainTextEdit(this);
    mmDetalhe->setObjectName("mmDetalhe");
    mmDetalhe->setReadOnly(true);
    mmDetalhe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDetalhe->hide();
    raiz->addWidget(mmDetalhe, 1);
    // Filler that takes turns with mmDetalhe: both have stretch 1, and whichever is visible
    // absorbs the height that the fixed panels leave.
    espacoLivre = new QWidget(this);
    espacoLivre->setObjectName("espacoLivre");
    espacoLivre->setAttribute(Qt::WA_StyledBackground);
    raiz->addWidget(espacoLivre, 1);

    pnlInferior = new QWidget(this);
    pnlInferior->setObjectName("pnlInferior");
    pnlInferior->setAttribute(Qt::WA_StyledBackground);
    pnlInferior->setFixedHeight(kAlturaInferior);
    auto* inferior = new QHBoxLayout(pnlInferior);
    inferior->setContentsMargins(8, 0, 8, 0);
    btnDetalhes = NovoBotao(pnlInferior, "btnDetalhes", "&DETALHES");
    btnEsconder = NovoBotao(pnlInferior, "btnEsconder", "&ESCONDER");
    btnTempo = NovoBotao(pnlInferior, "btnTempo", "");
    btnSim = NovoBotao(pnlInferior, "btnSim", "  &SIM");
    btnNao = NovoBotao(pnlInferior, "btnNao", "  &NÃO");
    btnOK = NovoBotao(pnlInferior, "btnOK", "  &OK ");
    btnDetalhes->hide();
    btnEsconder->hide();
    inferior->addWidget(btnDetalhes);
    inferior->addWidget(btnEsconder);
    inferior->addStretch(1);
    for (QPushButton* botao : {btnTempo, btnSim, btnNao, btnOK})
        inferior->addWidget(botao);
    raiz->addWidget(pnlInferior);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setSingleShot(true);
    TimerBotao = new QTimer(this);
    TimerBotao->setObjectName("TimerBotao");
    TimerBotao->setInterval(1000);

    // OK, Yes and the countdown button give the same result, so a caller tells acceptance from
    // refusal but not which button was pressed.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btnTempo, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(btnDetalhes, &QPushButton::clicked, this, &TFrmMensagensUsuario::btnDetalhesClick);
    connect(btnEsconder, &QPushButton::clicked, this, &TFrmMensagensUsuario::btnEsconderClick);
    connect(Timer, &QTimer::timeout, this, &TFrmMensagensUsuario::TimerTimer);
    connect(TimerBotao, &QTimer::timeout, this, &TFrmMensagensUsuario::TimerBotaoTimer);

    setFixedSize(kLarguraPadrao, 191);
}

TFrmMensagensUsuario::~TFrmMensagensUsuario() = default;

void TFrmMensagensUsuario::MsgOrvek(TTipoMensagem pTipo, const std::string& pMensagem,
                                    const std::string& pDetalhes) {
    FTipoMensagem = pTipo;
    FMensagem = pMensagem;
    FDetalhes = pDetalhes;
    ConfigurarTela();
}

// The timers start here, not when the box appears, so it should be shown right after this call.
// With 5 seconds, Timer fires once after 5000 ms and closes the box, while TimerBotao ticks each
// second to refresh the number on the button.
void TFrmMensagensUsuario::MsgOrvekFecharComTempo(int pSegundos, const std::string& pMensagem) {
    FMensagem = pMensagem;
    FTipoMensagem = TTipoMensagem::MAvisoComTempo;
    FTempoFecharTela = pSegundos;
    Timer->setInterval(pSegundos * 1000);
    btnTempo->setText(QString::number(pSegundos));
    Timer->start();
    TimerBotao->start();
    ConfigurarTela();
}

void TFrmMensagensUsuario::MsgOrvekLista(const std::vector<std::string>& pLista, TTipoMensagem pTipo) {
    FTipoMensagem = pTipo;
    FListaMensagem = pLista;
    ConfigurarTela();
}

// With the default height of 220 this gives 220 - 49 - 22 - 29 = 120 pixels. The 29 left over goes
// to espacoLivre while the box is collapsed.
int TFrmMensagensUsuario::AlturaPainelCentral() const {
    return FAlturaFormRecolhido - kAlturaInferior - kAlturaSuperior - 29;
}

void TFrmMensagensUsuario::ConfigurarTela() {
    // Zero means that no size was set. A size given beforehand is kept, and the defaults are
    // filled in before anything below computes with them.
    if (FAlturaFormRecolhido == 0)
        FAlturaFormRecolhido = kAlturaRecolhidaPadrao;
    if (FAlturaFormEspandido == 0)
        FAlturaFormEspandido = kAlturaEspandidaPadrao;
    if (FLarguraForm == 0)
        FLarguraForm = kLarguraPadrao;

    const TTipoMensagem tipo = FTipoMensagem;
    const bool pergunta = tipo == TTipoMensagem::MPergunta;
    const bool erro = tipo == TTipoMensagem::MErro;
    const bool comTempo = tipo == TTipoMensagem::MAvisoComTempo;
    btnDetalhes->setVisible(erro);
    btnEsconder->setVisible(false);
    btnSim->setVisible(pergunta);
    btnNao->setVisible(pergunta);
    // The answer buttons exclude each other: Yes and No for a question, the countdown button for a
    // timed notice, OK for the rest. showEvent relies on this to find the button to focus.
    btnOK->setVisible(!pergunta && !comTempo);
    btnTempo->setVisible(comTempo);
    // The details show once asked for ("DETALHES"); collapsed, the message
    // keeps the whole central panel.
    mmDetalhe->setVisible(false);
    mmDetalhe->setPlainText(Q(FDetalhes));

    setFixedSize(FLarguraForm, FAlturaFormRecolhido);

    QStringList linhas;
    if (EhLista(tipo)) {
        for (const std::string& linha : FListaMensagem)
            linhas << Q(linha);
        mmMensagem->setPlainText(linhas.join('\n'));
    } else {
        mmMensagem->setPlainText(Q(FMensagem));
    }
    // Ten lines still use the fixed panel; from the eleventh on, the list gets the room of the
    // filler as well.
    const bool preencher = EhLista(tipo) && FListaMensagem.size() > kLinhasAntesDeRolar;
    if (preencher) {
        // The central panel takes the whole space between the two bars.
        pnlCentral->setMinimumHeight(0);
        // A fixed height sets both the minimum and the maximum, so both must be released before
        // the panel can grow again.
        pnlCentral->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        pnlCentral->setFixedHeight(AlturaPainelCentral());
    }
    espacoLivre->setVisible(!preencher);

    switch (tipo) {
    case TTipoMensagem::MPergunta: lblTipoMensagem->setText("Pergunta :"); break;
    case TTipoMensagem::MErro: lblTipoMensagem->setText(QString::fromUtf8("Exceção :")); break;
    case TTipoMensagem::MListaConfirmacao: break; // keeps the text it has
    default: lblTipoMensagem->setText("Aviso :"); break;
    }

    const bool confirmado = tipo == TTipoMensagem::MAvisoConfirmacao || tipo == TTipoMensagem::MListaConfirmacao;
    imgErro->setVisible(erro);
    imgConfirmado->setVisible(confirmado);
    imgAlerta->setVisible(!erro && !confirmado);
}

// Gives focus to OK, else to No, else to the countdown, so that a question starts on the answer
// that changes nothing by accident. It asks isHidden because that reports whether the button
// itself was hidden, regardless of the state of its parents.
void TFrmMensagensUsuario::showEvent(QShowEvent* pEvento) {
    QDialog::showEvent(pEvento);
    if (!btnOK->isHidden())
        btnOK->setFocus();
    else if (!btnNao->isHidden())
        btnNao->setFocus();
    else if (!btnTempo->isHidden())
        btnTempo->setFocus();
    setFixedSize(FLarguraForm, FAlturaFormRecolhido);
    if (!FFocoBotao.empty()) {
        // A name that matches no button gives a null pointer, and a hidden or disabled one is
        // passed over; in these cases the focus chosen above stays.
        auto* botao = findChild<QPushButton*>(Q(FFocoBotao));
        if (botao && !botao->isHidden() && botao->isEnabled())
            botao->setFocus();
    }
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
}

void TFrmMensagensUsuario::reject() {
    // Esc and the window's close answer No, never a third result.
    Timer->stop();
    TimerBotao->stop();
    done(mrNo);
}

void TFrmMensagensUsuario::btnDetalhesClick() {
    btnDetalhes->hide();
    btnEsconder->show();
    // The pressed button has just been hidden, so the focus moves to its counterpart and the
    // keyboard can undo the step at once.
    btnEsconder->setFocus();
    AjustarTamanhoFormulario();
}

void TFrmMensagensUsuario::btnEsconderClick() {
    btnEsconder->hide();
    btnDetalhes->show();
    btnDetalhes->setFocus();
    AjustarTamanhoFormulario();
}

void TFrmMensagensUsuario::AjustarTamanhoFormulario() {
    // The current height is the state: 220 is not above the collapsed 220, so the box grows to
    // 440; the next call finds 440 and returns to 220. It must be read before setFixedSize changes
    // it. The message panel stays at 120, which leaves 440 - 22 - 49 - 120 = 249 pixels for the
    // details.
    const bool expandir = height() <= FAlturaFormRecolhido;
    mmDetalhe->setVisible(expandir);
    espacoLivre->setVisible(!expandir);
    setFixedSize(FLarguraForm, expandir ? FAlturaFormRecolhido * 2 : FAlturaFormRecolhido);
    pnlCentral->setFixedHeight(AlturaPainelCentral());
}

void TFrmMensagensUsuario::TimerBotaoTimer() {
    // Changes the displayed number and nothing else; reaching zero doesn't close the box, Timer
    // does.
    --FTempoFecharTela;
    btnTempo->setText(QString::number(FTempoFecharTela));
}

// Running out of time counts as acceptance, the same result as pressing the button. TimerBotao
// repeats, so unless stopped it would go on counting below zero behind the closed box.
void TFrmMensagensUsuario::TimerTimer() {
    Timer->stop();
    TimerBotao->stop();
    done(mrOK);
}
