// TfrmRegLog: the log tree's year and month folders, their files and a file's text.
#include "configurator/frm_reg_log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "configurator/mensagem.h"
#include "configurator/texto_qt.h"
#include "foundation/manipular_arquivos_lista.h"
#include "platform/text_case.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace fs = std::filesystem;

namespace {

// A line of megabytes takes the text box minutes to lay out: lines longer than
// kLinhaMaxima bytes are shown broken at that length (at a character's start).
constexpr size_t kLinhaMaxima = 4096;

std::string QuebrarLinhasLongas(const std::string& pTexto)
{
    std::string saida;
    saida.reserve(pTexto.size() + pTexto.size() / kLinhaMaxima + 1);
    size_t coluna = 0;
    for (char c : pTexto) {
        const bool inicioCaractere = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (c == '\n') {
            coluna = 0;
        } else if (coluna >= kLinhaMaxima && inicioCaractere) {
            saida += '\n';
            coluna = 0;
        }
        saida += c;
        if (c != '\n')
            ++coluna;
    }
    return saida;
}

// The file's first pLimite bytes as UTF-8 text (CP1252 and UTF-16 files too).
// Raises naming the file when it cannot be read.
std::string LerTexto(const std::string& pArquivo, size_t pLimite)
{
    const std::optional<fs::path> nativo = orvek::platform::toNativePath(pArquivo);
    std::ifstream in;
    if (nativo)
        in.open(*nativo, std::ios::binary);
    if (!nativo || !in)
        throw std::runtime_error("Não foi possível abrir o arquivo \"" + pArquivo + "\"");
    std::string bytes(pLimite, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(pLimite));
    if (in.bad())
        throw std::runtime_error("Não foi possível ler o arquivo \"" + pArquivo + "\"");
    bytes.resize(static_cast<size_t>(in.gcount()));
    const bool cortado = in.peek() != std::char_traits<char>::eof();
    std::string texto = QuebrarLinhasLongas(orvek::platform::decodeText(bytes).text);
    if (cortado)
        texto += "\r\n[... arquivo maior que " + std::to_string(pLimite / (1024 * 1024)) +
                 " MB: mostrado só o começo]";
    return texto;
}

} // namespace

TfrmRegLog::TfrmRegLog(QWidget* pOwner, std::function<std::string()> pVersao)
    : TFrmBaseVisual(pOwner, std::move(pVersao))
{
    setObjectName("frmRegLog");
    setWindowTitle("Registro de Log");

    auto* pnlLista = new QWidget(AreaCliente());
    pnlLista->setObjectName("pnlLista");
    pnlLista->setFixedWidth(153);
    auto* pnlTopo = new QWidget(pnlLista);
    pnlTopo->setObjectName("pnlTopo");
    pnlTopo->setFixedHeight(55);
    cbxAno = new QComboBox(pnlTopo);
    cbxAno->setObjectName("cbxAno");
    cbxAno->setFixedWidth(81);
    cbxAno->setToolTip("Escolha um ano para filtrar");
    cbxMes = new QComboBox(pnlTopo);
    cbxMes->setObjectName("cbxMes");
    cbxMes->setFixedWidth(50);
    cbxMes->setToolTip("Escolha um mês para filtrar");
    cbxMes->addItem("00");
    auto* topo = new QHBoxLayout(pnlTopo);
    topo->setContentsMargins(2, 2, 2, 2);
    auto* colunaAno = new QVBoxLayout();
    colunaAno->addWidget(new QLabel("Ano", pnlTopo));
    colunaAno->addWidget(cbxAno);
    auto* colunaMes = new QVBoxLayout();
    colunaMes->addWidget(new QLabel("Mês", pnlTopo));
    colunaMes->addWidget(cbxMes);
    topo->addLayout(colunaAno);
    topo->addLayout(colunaMes);
    ListaLog = new QListWidget(pnlLista);
    ListaLog->setObjectName("ListaLog");
    ListaLog->setToolTip("Escolha um arquivo para visualizar");
    // A log file's name (17 digits and ".log") fits the 153-pixel column.
    QFont fonteLista = ListaLog->font();
    fonteLista.setPixelSize(11);
    ListaLog->setFont(fonteLista);
    auto* lista = new QVBoxLayout(pnlLista);
    lista->setContentsMargins(0, 0, 0, 0);
    lista->addWidget(pnlTopo);
    lista->addWidget(ListaLog, 1);

    MemoLog = new QPlainTextEdit(AreaCliente());
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);

    auto* area = new QHBoxLayout(AreaCliente());
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(pnlLista);
    area->addWidget(MemoLog, 1);

    // Only a user's choice refills the lists (filling a combo box is no choice).
    connect(cbxAno, qOverload<int>(&QComboBox::activated), this, &TfrmRegLog::cbxAnoPropertiesChange);
    connect(cbxMes, qOverload<int>(&QComboBox::activated), this, &TfrmRegLog::cbxMesPropertiesChange);
    connect(ListaLog, &QListWidget::itemClicked, this, &TfrmRegLog::ListaLogClick);
}

void TfrmRegLog::showEvent(QShowEvent* pEvento)
{
    TFrmBaseVisual::showEvent(pEvento);
    CarregarPastas(kPastaLog, *cbxAno);
}

void TfrmRegLog::CarregarPastas(const std::string& pPasta, QComboBox& pCombo)
{
    pCombo.clear();
    const std::optional<fs::path> pasta = orvek::platform::toNativePath(pPasta);
    if (!pasta)
        return;
    std::vector<std::string> nomes;
    std::error_code ec;
    for (fs::directory_iterator it(*pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        std::error_code tipo;
        if (it->is_directory(tipo))
            nomes.push_back(it->path().filename().string());
    }
    // The Windows file system lists a folder in name order, ignoring case.
    std::sort(nomes.begin(), nomes.end(), [](const std::string& a, const std::string& b) {
        return orvek::platform::asciiLower(a) < orvek::platform::asciiLower(b);
    });
    for (const std::string& nome : nomes)
        pCombo.addItem(Q(nome));
    // Filled, nothing chosen yet: the box shows no folder that the lists
    // below do not hold.
    pCombo.setCurrentIndex(-1);
}

std::string TfrmRegLog::PastaMes() const
{
    return std::string(kPastaLog) + cbxAno->currentText().toStdString() + "\\" +
           cbxMes->currentText().toStdString() + "\\";
}

void TfrmRegLog::cbxAnoPropertiesChange()
{
    if (cbxAno->currentIndex() < 0)
        return;
    CarregarPastas(std::string(kPastaLog) + cbxAno->currentText().toStdString() + "\\", *cbxMes);
}

void TfrmRegLog::cbxMesPropertiesChange()
{
    ListaLog->clear();
    if (cbxAno->currentIndex() < 0 || cbxMes->currentIndex() < 0)
        return;
    const std::string pasta = PastaMes();
    std::vector<TArquivo> arquivos;
    TManipularArquivos::Get_ListaPasta(pasta, "*.log", arquivos);
    for (const TArquivo& arquivo : arquivos) {
        auto* item = new QListWidgetItem(Q(arquivo.Nome), ListaLog);
        // The file is opened by the path the listing gave, never by shown text.
        item->setData(Qt::UserRole, Q(pasta + arquivo.Nome));
    }
}

void TfrmRegLog::ListaLogClick()
{
    QListWidgetItem* item = ListaLog->currentItem();
    if (!item || !item->isSelected())
        return;
    try {
        MemoLog->setPlainText(Q(LerTexto(item->data(Qt::UserRole).toString().toStdString(), kLimiteTexto)));
    } catch (const std::exception& e) {
        TMensagem::MsgOrvekAviso(e.what());
    }
}

void TfrmRegLog::ac_SairExecute()
{
    TFrmBaseVisual::ac_SairExecute();
    FecharFormulario();
}
