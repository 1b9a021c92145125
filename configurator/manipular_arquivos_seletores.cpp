// The pickers on Qt's file dialogs, with the Windows-form paths of the kit.
#include "configurator/manipular_arquivos_seletores.h"

#include <filesystem>

#include <QFileDialog>
#include <QImageReader>

#include "configurator/texto_qt.h"
#include "platform/win_path.h"

namespace TManipularArquivos {

// Converts paths at both ends of Qt's static file dialogs: the Windows-form folder becomes a
// native starting directory, and the native choice goes back to the caller in Windows form. The
// three pickers share those two conversions, while titles and filters come from helpers that only
// build text. A cancelled dialog returns an empty string and makes the picker answer false. The
// file and picture pickers empty their output before asking; the folder picker writes its output
// only after a choice.
std::string PastaInicialNativa(const std::string& FDir) {
    namespace win = orvek::platform;
    // With an error_code, is_directory reports trouble instead of throwing, so a folder that
    // cannot be examined falls through like a missing one.
    std::error_code erro;
    if (auto nativo = win::toNativePath(FDir); nativo && std::filesystem::is_directory(*nativo, erro))
        return nativo->string();
    // A missing "D:\Dados\X" becomes "D:\" here. The backslash is needed because "D:" alone means
    // the drive's current directory on Windows. Text without a colon in second place, empty text
    // included, goes on to orvekRoot().
    if (FDir.size() >= 2 && FDir[1] == ':')
        if (auto drive = win::toNativePath(FDir.substr(0, 2) + "\\"))
            return drive->string();
    return win::orvekRoot().string();
}

std::string CaminhoEscolhido(const std::string& pNativo) {
    if (pNativo.empty())
        return "";
    return orvek::platform::toWindowsPath(std::filesystem::path(pNativo));
}

std::string TituloSelecionarArquivo(const std::string& pExtensao, const std::string& pTitulo) {
    return pTitulo.empty() ? "Arquivos do Tipo " + pExtensao : pTitulo + " " + pExtensao;
}

std::string FiltroSelecionarArquivo(const std::string& pExtensao, const std::string& pTitulo) {
    // Qt's filter is "description (patterns)" where the Windows one was "description|patterns".
    return pTitulo.empty() ? pExtensao : pTitulo + " (" + pExtensao + ")";
}

bool SelecionarPasta(const std::string& FDir, std::string& FPasta) {
    const QString escolhida = QFileDialog::getExistingDirectory(nullptr, QString(), Q(PastaInicialNativa(FDir)),
                                                                QFileDialog::ShowDirsOnly);
    if (escolhida.isEmpty())
        return false;
    FPasta = CaminhoEscolhido(escolhida.toStdString());
    return true;
}

bool SelecionarArquivo(const std::string& FPasta, const std::string& FExtensao, std::string& FArquivoSelecionado,
                       const std::string& FTitulo) {
    FArquivoSelecionado.clear();
    const QString escolhido =
        QFileDialog::getOpenFileName(nullptr, Q(TituloSelecionarArquivo(FExtensao, FTitulo)),
                                     Q(PastaInicialNativa(FPasta)), Q(FiltroSelecionarArquivo(FExtensao, FTitulo)));
    if (escolhido.isEmpty())
        return false;
    FArquivoSelecionado = CaminhoEscolhido(escolhido.toStdString());
    return true;
}

bool SelecionarImagem(const std::string& FPasta, const std::string& FExtensao, std::string& FArquivoSelecionado) {
    FArquivoSelecionado.clear();
    QString filtro;
    // Without an extension the pattern list comes from the formats this Qt installation can read,
    // so png and gif would give "Imagens (*.png *.gif)".
    if (FExtensao.empty()) {
        QStringList padroes;
        for (const QByteArray& formato : QImageReader::supportedImageFormats())
            padroes << "*." + QString::fromLatin1(formato);
        filtro = "Imagens (" + padroes.join(' ') + ")";
    } else {
        // The text is handed over unchanged as the whole filter, so it must already be a pattern
        // such as "*.png".
        filtro = Q(FExtensao);
    }
    const QString titulo = FExtensao.empty() ? QString() : Q("Arquivos " + FExtensao);
    const QString escolhido = QFileDialog::getOpenFileName(nullptr, titulo, Q(PastaInicialNativa(FPasta)), filtro);
    if (escolhido.isEmpty())
        return false;
    FArquivoSelecionado = CaminhoEscolhido(escolhido.toStdString());
    return true;
}

} // namespace TManipularArquivos
