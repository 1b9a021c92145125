// The settings half of the main window: controls, load, the radio-group
// rules, path pickers, validation, save, test, factory defaults, closing.
#include "configurator/frm_configurador.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "configurator/cursor_espera.h"
#include "configurator/grupo_radio.h"
#include "configurator/mensagem.h"
#include "configurator/seletor_pasta.h"
#include "configurator/texto_qt.h"
#include "foundation/dm_dados.h"
#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "foundation/versionamento_sistema.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/unreadable_file.h"
#include "platform/win_path.h"

namespace {

// Holds the settings form together: it builds the controls, fills them from the update
// configuration, and writes them back once fields and database have been checked. The two radio
// groups drive the rest, since the origin limits the database choice and the database choice
// decides what DMDados.FServidorIni holds before the connection is set up. Saving and testing
// share ValidarCampos and PrepararBanco, in that order. FGravado tells closeEvent whether to offer
// a save. Exceptions from most handlers end in a message through Proteger.
std::string S(const QString& pTexto) { return pTexto.toStdString(); }

constexpr int kInternet = 0;
constexpr int kRedeLocal = 1;
constexpr int kPG = 0;
constexpr int kSQLite = 1;
// What may be typed into the CNPJ/CPF edit; a longer stored value is shown whole.
constexpr int kLimiteCNPJ = 14;

// Joins the lines with CR LF in between and none at the end: {"a", "b"} gives "a\r\nb", and an
// empty list gives an empty text.
std::string Juntar(const std::vector<std::string>& pLinhas) {
    std::string texto;
    for (const std::string& linha : pLinhas)
        texto += (texto.empty() ? "" : "\r\n") + linha;
    return texto;
}

// Letters typed into the CNPJ edit become capitals: an alphanumeric CNPJ has
// upper-case letters only. Anything else is left for the check on save.
class TValidadorMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& pTexto, int&) const override {
        for (QChar& c : pTexto)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        return Acceptable;
    }
};

// Runs a handler; whatever it raises is shown, never left to the event loop.
void Proteger(const std::function<void()>& pTrabalho) {
    // An exception abandons the rest of pTrabalho, but the caller goes on after Proteger returns,
    // so results set inside the work need a starting value outside it.
    try {
        pTrabalho();
    } catch (const std::exception& e) {
        TMensagem::MsgOrvekErro(e.what(), "");
    } catch (...) {
        TMensagem::MsgOrvekErro("Erro desconhecido", "");
    }
}

QLineEdit* NovoEdit(QWidget* pPai, const char* pNome) {
    auto* edit = new QLineEdit(pPai);
    edit->setObjectName(pNome);
    return edit;
}

// pDono is the control the label describes; it becomes the label's buddy, while pPai is the parent
// that owns the label.
QLabel* NovoRotulo(QWidget* pPai, const char* pNome, const char* pTexto, QWidget* pDono) {
    auto* rotulo = new QLabel(QString::fromUtf8(pTexto), pPai);
    rotulo->setObjectName(pNome);
    rotulo->setBuddy(pDono);
    return rotulo;
}

} // namespace

TfrmConfigurador::TfrmConfigurador(TColaboradoresConfigurador pColaboradores, QWidget* pPai)
    : QWidget(pPai), FColaboradores(std::move(pColaboradores)), DMDados(FColaboradores.DMDados) {
    CriarControles();
    Proteger([&] {
        setWindowTitle(Q(TVersionamentoSistema::RetornarNome_Versao()));
        FCaminhoServicoEXE = FColaboradores.PastaPrograma + "OrvekUpdateService.exe";
        AvisarLeiturasIndisponiveis();
        FCarregando = true;
        CarregarConfiguracao();
    });
    FCarregando = false;
    FGravado = false;
}

TfrmConfigurador::~TfrmConfigurador() = default;

void TfrmConfigurador::CriarControles() {
    setObjectName("frmConfigurador");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#frmConfigurador, #pnlConfiguracao, #pnlServico, #pnlBotoes { background: #FFFFFF; }");
    resize(569, 490);

    auto* raiz = new QVBoxLayout(this);
    auto* corpo = new QHBoxLayout();
    raiz->addLayout(corpo, 1);

    auto* pnlConfiguracao = new QWidget(this);
    pnlConfiguracao->setObjectName("pnlConfiguracao");
    auto* esquerda = new QVBoxLayout(pnlConfiguracao);
    esquerda->setContentsMargins(0, 0, 0, 0);
    corpo->addWidget(pnlConfiguracao, 1);

    auto* grpDadosConexao = new QGroupBox(QString::fromUtf8("Dados de Conexão"), pnlConfiguracao);
    grpDadosConexao->setObjectName("grpDadosConexao");
    auto* conexao = new QGridLayout(grpDadosConexao);
    esquerda->addWidget(grpDadosConexao);

    grpOrigenAtualiza = new TGrupoRadio("grpOrigenAtualiza", QString::fromUtf8(" Origem da Atualização"),
                                        {"Internet", "Rede Local"}, grpDadosConexao);
    grpOrigenAtualiza->setToolTip(QString::fromUtf8("Internet = Baixar os pacotes e guarda em cache, Rede Local = "
                                                    "Copia pela rede do servidor com cache "));
    grpBancoDados = new TGrupoRadio("grpBancoDados", " Banco de dados", {"PG", "SQLite"}, grpDadosConexao);
    conexao->addWidget(grpOrigenAtualiza, 0, 0);
    conexao->addWidget(grpBancoDados, 0, 1);

    edtCNPJ = NovoEdit(grpDadosConexao, "edtCNPJ");
    edtCNPJ->setMaxLength(kLimiteCNPJ);
    edtCNPJ->setValidator(new TValidadorMaiusculas(edtCNPJ));
    conexao->addWidget(NovoRotulo(grpDadosConexao, "lblCNPJ", "CNPJ/CPF", edtCNPJ), 1, 0, 1, 2);
    conexao->addWidget(edtCNPJ, 2, 0, 1, 2);

    int linha = 3;
    auto adicionarCaminho = [&](QLineEdit* pEdit, const char* pRotulo, const char* pTexto, const char* pBotao) {
        conexao->addWidget(NovoRotulo(grpDadosConexao, pRotulo, pTexto, pEdit), linha++, 0, 1, 2);
        auto* linhaEdit = new QHBoxLayout();
        linhaEdit->addWidget(pEdit, 1);
        if (pBotao) {
            auto* botao = new QToolButton(grpDadosConexao);
            botao->setObjectName(pBotao);
            botao->setText("...");
            linhaEdit->addWidget(botao);
            connect(botao, &QToolButton::clicked, this, [this, pEdit] { edtPathVeltraPropertiesButtonClick(pEdit); });
        }
        conexao->addLayout(linhaEdit, linha++, 0, 1, 2);
    };
    edtPathVeltra = NovoEdit(grpDadosConexao, "edtPathVeltra");
    edtPathPDV = NovoEdit(grpDadosConexao, "edtPathPDV");
    edtPathAtualiza = NovoEdit(grpDadosConexao, "edtPathAtualiza");
    edtPathAtualiza->setReadOnly(true);
    adicionarCaminho(edtPathVeltra, "lblPathVeltra", "Caminho do Veltra neste computador", "edtPathVeltraButton");
    adicionarCaminho(edtPathPDV, "lblPathPDV", "Caminho do PDV neste computador", "edtPathPDVButton");
    adicionarCaminho(edtPathAtualiza, "lblPathAtualiza", "Caminho do pacote de atualização", nullptr);

    btnTestarConexao = new QPushButton(QString::fromUtf8("Testar Conexão"), grpDadosConexao);
    btnTestarConexao->setObjectName("btnTestarConexao");
    conexao->addWidget(btnTestarConexao, linha++, 0, 1, 2, Qt::AlignRight);

    auto* grpTaxaAtualizacao = new QGroupBox(QString::fromUtf8("Taxa de Atualização"), pnlConfiguracao);
    grpTaxaAtualizacao->setObjectName("grpTaxaAtualizacao");
    auto* taxa = new QHBoxLayout(grpTaxaAtualizacao);
    spTimeOut = new QSpinBox(grpTaxaAtualizacao);
    spTimeOut->setObjectName("spTimeOut");
    spTimeOut->setRange(30, 1440);
    spTimeOut->setValue(30);
    // A typed value outside the range becomes its nearest end, as one set by code does.
    spTimeOut->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spTimeOut->setToolTip("Time Out");
    spTimeOut->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); // not the environment's digits
    taxa->addWidget(
        NovoRotulo(grpTaxaAtualizacao, "lblTimeOut", "Intevalo de verificação em minutos", spTimeOut));
    taxa->addWidget(spTimeOut);
    esquerda->addWidget(grpTaxaAtualizacao);
    esquerda->addStretch(1);

    // The right half: the service panel and the list buttons are added here.
    pnlServico = new QWidget(this);
    pnlServico->setObjectName("pnlServico");
    pnlServico->setMinimumWidth(210);
    new QVBoxLayout(pnlServico);
    corpo->addWidget(pnlServico);

    auto* pnlBotoes = new QWidget(this);
    pnlBotoes->setObjectName("pnlBotoes");
    auto* botoes = new QHBoxLayout(pnlBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    botoes->addStretch(1);
    cxBtPadrao = new QPushButton(QString::fromUtf8("Padrões de Fábrica"), pnlBotoes);
    cxBtPadrao->setObjectName("cxBtPadrao");
    cxBtGravar = new QPushButton(QString::fromUtf8("Gravar Configuração"), pnlBotoes);
    cxBtGravar->setObjectName("cxBtGravar");
    botoes->addWidget(cxBtPadrao);
    botoes->addWidget(cxBtGravar);
    raiz->addWidget(pnlBotoes);

    connect(grpOrigenAtualiza, &TGrupoRadio::ItemIndexAlterado, this,
            [this] { Proteger([this] { grpOrigenAtualizaClick(); }); });
    connect(grpBancoDados, &TGrupoRadio::ItemIndexAlterado, this,
            [this] { Proteger([this] { grpBancoDadosClick(); }); });
    for (QLineEdit* edit : {edtCNPJ, edtPathVeltra, edtPathPDV})
        connect(edit, &QLineEdit::textChanged, this, &TfrmConfigurador::MarcarAlterado);
    // A stored CNPJ longer than the limit widened it on load; once the text is
    // within the limit again, the limit is back (typing never lengthens it).
    connect(edtCNPJ, &QLineEdit::textChanged, this, [this](const QString& pTexto) {
        if (pTexto.size() <= kLimiteCNPJ && edtCNPJ->maxLength() > kLimiteCNPJ) {
            const int cursor = edtCNPJ->cursorPosition();
            edtCNPJ->setMaxLength(kLimiteCNPJ);
            edtCNPJ->setCursorPosition(cursor);
        }
    });
    connect(spTimeOut, &QSpinBox::valueChanged, this, &TfrmConfigurador::MarcarAlterado);
    connect(cxBtGravar, &QPushButton::clicked, this, [this] { cxBtGravarClick(); });
    connect(btnTestarConexao, &QPushButton::clicked, this, [this] { btnTestarConexaoClick(); });
    connect(cxBtPadrao, &QPushButton::clicked, this, [this] { Proteger([this] { cxBtPadraoClick(); }); });
}

// The values are matched to the fields of TCamposConfigurador by position, so their order must
// follow that struct.
TCamposConfigurador TfrmConfigurador::Campos() const {
    return {grpOrigenAtualiza->ItemIndex(), grpBancoDados->ItemIndex(), S(edtCNPJ->text()), S(edtPathVeltra->text()),
            S(edtPathPDV->text())};
}

std::string TfrmConfigurador::CaminhoServidorIni() const {
    return TConfiguradorCampos::CaminhoServidorIni(S(edtPathVeltra->text()));
}

std::string TfrmConfigurador::BuscarCaminhoAtualizacao() {
    std::string caminho = TConfiguradorCampos::BuscarCaminhoAtualizacao(S(edtPathVeltra->text()),
                                                                        S(edtPathPDV->text()), DMDados.FServidorIni);
    HabilitarBotoesRegistro(); // a SERVIDOR.INI found here is known from now on
    return caminho;
}

void TfrmConfigurador::AvisarLeiturasIndisponiveis() {
    std::string aviso;
    if (const auto chave = TOrvekUtil::ChaveCriptografia(); !chave) {
        FMotivoSemChave = chave.status().message();
        aviso = "A chave de criptografia não pode ser lida: " + FMotivoSemChave +
                "\r\nSem ela o CNPJ não é lido nem gravado e o usuário e a senha do SERVIDOR.INI "
                "não são lidos. Execute o configurador como root para gravar a configuração.";
    }
    // The kit writes its settings file for root alone: read by another user,
    // every control would show its default as if it were the stored value.
    const auto ini = orvek::platform::toNativePath(TOrvek_UpdateConfig::kConfigIni);
    std::error_code erro;
    if (ini && std::filesystem::exists(*ini, erro))
        if (const auto motivo = orvek::platform::unreadableReason(*ini))
            aviso += (aviso.empty() ? "" : "\r\n") + std::string("As configurações gravadas não podem ser lidas: ") +
                     *motivo + "\r\nA janela mostra os valores padrão, não os gravados.";
    if (!aviso.empty())
        TMensagem::MsgOrvekAviso(aviso);
}

void TfrmConfigurador::CarregarConfiguracao() {
    using TConfiguradorCampos::FimComBarra;
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    // The whole stored value, also one longer than what may be typed.
    const QString cnpj = Q(config.CNPJ());
    edtCNPJ->setMaxLength(std::max<int>(kLimiteCNPJ, cnpj.size()));
    edtCNPJ->setText(cnpj);
    edtPathVeltra->setText(Q(FimComBarra(config.PathVeltra())));
    edtPathPDV->setText(Q(FimComBarra(config.PathPDV())));
    if (!orvek::platform::trimmed(S(edtPathPDV->text())).empty() &&
        !orvek::platform::fileExists(TConfiguradorCampos::CaminhoPDVIni(S(edtPathPDV->text()))))
        edtPathPDV->clear();
    edtPathAtualiza->setText(Q(orvek::platform::asciiUpper(BuscarCaminhoAtualizacao())));

    grpOrigenAtualiza->SetItemIndex(config.Origem());
    spTimeOut->setValue(config.Tempo());
    // "Rede Local" keeps the database at PostgreSQL, also against the file.
    grpBancoDados->SetItemIndex(grpOrigenAtualiza->ItemIndex() == kRedeLocal ? kPG : config.Banco());
}

void TfrmConfigurador::grpOrigenAtualizaClick() {
    // Whatever isn't "Internet" is handled as the local network: the database group is locked and
    // put on PG.
    const bool internet = grpOrigenAtualiza->ItemIndex() == kInternet;
    grpBancoDados->setEnabled(internet);
    if (!internet)
        grpBancoDados->SetItemIndex(kPG);
    FGravado = false;
}

void TfrmConfigurador::grpBancoDadosClick() {
    TCursorEspera espera; // the database may be slow to answer
    const bool sqlite = grpBancoDados->ItemIndex() == kSQLite;
    edtCNPJ->setEnabled(sqlite);
    try {
        DMDados.Desconectar();
    } catch (const std::exception& e) {
        TMensagem::MsgOrvekAviso(std::string("Não foi possivel fechar a conexao com bando de dados, motivo: ") +
                                 e.what());
    }
    if (sqlite)
        DMDados.FServidorIni = TDMDados::kSQLite;
    else
        BuscarCaminhoAtualizacao();
    FGravado = false;
    try {
        DMDados.ConfiguraConexao();
    } catch (const std::exception& e) {
        // A new computer without a SERVIDOR.INI: say so and go on with the rest.
        // A key that cannot be read was said once at start.
        const std::string motivo = e.what();
        if (!FCarregando || FMotivoSemChave.empty() || motivo.find(FMotivoSemChave) == std::string::npos)
            TMensagem::MsgOrvekAviso(motivo);
        HabilitarBotoesRegistro();
        return;
    }
    VerificarBanco();
}

void TfrmConfigurador::VerificarBanco() {
    // Comes before the blank test so that the buttons are also switched off when there is no
    // database to check.
    HabilitarBotoesRegistro();
    if (orvek::platform::trimmed(DMDados.FServidorIni).empty())
        return;
    // MsgErro is read only after ValidarBanco has run, so the order of the two tests matters.
    if (!DMDados.ValidarBanco() && !DMDados.MsgErro().empty())
        TMensagem::MsgOrvekAviso(Juntar(DMDados.MsgErro()));
}

void TfrmConfigurador::HabilitarBotoesRegistro() {
    FBotoesRegistroHabilitados = !orvek::platform::trimmed(DMDados.FServidorIni).empty();
    // The buttons live in the right half; whichever of them exist follow the rule.
    for (const char* nome : {"btnRegEstacao", "btnRegPacote", "btnRegAtualizacao"})
        if (auto* botao = findChild<QPushButton*>(nome))
            botao->setEnabled(FBotoesRegistroHabilitados);
    if (auto* botao = findChild<QPushButton*>("btnRegLog"))
        botao->setEnabled(true);
}

void TfrmConfigurador::RegistrarEstacao() {
    try {
        // A failure becomes a warning and goes no further, so saving or testing carries on without
        // the registration.
        DMDados.GravarEstacaoBD(0, 0);
    } catch (const std::exception& e) {
        TMensagem::MsgOrvekAviso(e.what());
    }
}

bool TfrmConfigurador::ValidarCampos() {
    const TValidacaoCampos validacao = TConfiguradorCampos::ValidarCampos(Campos());
    // The flagged paths are cleared before the verdict is looked at, so a call can change the form
    // as well as judge it.
    if (validacao.LimparPathVeltra)
        edtPathVeltra->clear();
    if (validacao.LimparPathPDV)
        edtPathPDV->clear();
    if (validacao.Valido())
        return true;
    TMensagem::MsgOrvekAviso(Juntar(validacao.Mensagens));
    return false;
}

void TfrmConfigurador::edtPathVeltraPropertiesButtonClick(QLineEdit* pEdit) {
    Proteger([&] {
        const std::string atual = S(pEdit->text());
        const std::string inicio = orvek::platform::trimmed(atual).empty() ? "C:" : atual;
        std::string escolhida;
        if (!FColaboradores.SeletorPasta.SelecionarPasta(inicio, escolhida))
            return;
        // The new path goes into the edit before validation because ValidarCampos reads the
        // controls, not a parameter.
        pEdit->setText(Q(TConfiguradorCampos::FimComBarra(orvek::platform::asciiUpper(escolhida))));
        if (ValidarCampos())
            edtPathAtualiza->setText(Q(orvek::platform::asciiUpper(BuscarCaminhoAtualizacao())));
        else
            pEdit->setText(Q(atual));
        // Looks at the text now in the edit, so it also covers the previous path when that was put
        // back. A network path leaves the field empty.
        if (TConfiguradorCampos::CaminhoRede(S(pEdit->text()))) {
            TMensagem::MsgOrvekAviso("Informe um caminho local neste computador");
            pEdit->clear();
        }
        FGravado = false;
    });
}

bool TfrmConfigurador::PrepararBanco() {
    // The database checked (and, on success, named) is the one the controls
    // show now, not one chosen earlier.
    DMDados.Desconectar();
    if (grpBancoDados->ItemIndex() == kSQLite) {
        DMDados.FServidorIni = TDMDados::kSQLite;
    } else {
        std::string servidorIni;
        TConfiguradorCampos::BuscarCaminhoAtualizacao(S(edtPathVeltra->text()), S(edtPathPDV->text()), servidorIni);
        DMDados.FServidorIni = servidorIni;
    }
    HabilitarBotoesRegistro();
    DMDados.ConfiguraConexao();
    if (!DMDados.ValidarBanco() && !DMDados.MsgErro().empty()) {
        TMensagem::MsgOrvekAviso(Juntar(DMDados.MsgErro()));
        return false;
    }
    return true;
}

bool TfrmConfigurador::Gravar() {
    bool gravou = false;
    Proteger([&] {
        TCursorEspera espera; // the database may be slow to answer; boxes take the arrow
        if (!ValidarCampos() || !PrepararBanco())
            return;
        if (DMDados.FDConx.connected())
            RegistrarEstacao();

        TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
        // What the service wrote meanwhile (its counters, the report day) is kept.
        config.LerIni();
        config.MsgErro.clear();
        config.SetOrigem(grpOrigenAtualiza->ItemIndex());
        config.SetBanco(grpBancoDados->ItemIndex());
        const bool cnpjGuardado = config.SetCNPJ(S(edtCNPJ->text()));
        config.SetPathVeltra(S(edtPathVeltra->text()));
        config.SetPathPDV(S(edtPathPDV->text()));
        config.SetTempo(spTimeOut->value());
        if (cnpjGuardado && config.GravarIni()) {
            TMensagem::MsgOrvekConfirmacao("Dados gravados com sucesso");
            FGravado = true;
            gravou = true;
        } else {
            TMensagem::MsgOrvekErro("Erro gravados os dados, veja mais em detelhes", Juntar(config.MsgErro));
        }
    });
    return gravou;
}

void TfrmConfigurador::cxBtGravarClick() { Gravar(); }

void TfrmConfigurador::btnTestarConexaoClick() {
    Proteger([&] {
        TCursorEspera espera;
        if (!ValidarCampos() || !PrepararBanco())
            return;
        if (DMDados.FDConx.connected()) {
            RegistrarEstacao();
            TMensagem::MsgOrvekConfirmacao("Conexão com banco de dados realizada com sucesso");
        }
    });
}

// Only fills the controls; the configuration file keeps its values until the user saves.
void TfrmConfigurador::cxBtPadraoClick() {
    grpOrigenAtualiza->SetItemIndex(kInternet);
    grpBancoDados->SetItemIndex(kPG);
    edtCNPJ->clear();
    // The usual folder is offered only when its SERVIDOR.INI is really there; otherwise the path
    // is left blank. The PDV path below follows the same rule.
    edtPathVeltra->setText(orvek::platform::fileExists("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI")
                               ? "C:\\REZ7\\VELTRA\\"
                               : "");
    edtPathPDV->setText(orvek::platform::fileExists("C:\\SISTEMAS\\PDVORVEK\\Data\\PDV.INI")
                            ? "C:\\SISTEMAS\\PDVORVEK\\"
                            : "");
    // Needs both path edits in their final state, so it comes after them.
    edtPathAtualiza->setText(Q(BuscarCaminhoAtualizacao()));
    spTimeOut->setValue(5); // the range raises it to 30
}

void TfrmConfigurador::closeEvent(QCloseEvent* pEvento) {
    // The && chain sets the order: the question appears only with unsaved settings, and Gravar
    // runs only after a yes. Answering no closes the window without saving.
    if (!FGravado &&
        TMensagem::MsgOrvekPergunta("Os dados não foram gravados, deseja gravar a configuração antes de sair?") &&
        !Gravar()) {
        pEvento->ignore(); // the save asked for failed: the settings stay on screen
        return;
    }
    pEvento->accept();
}
