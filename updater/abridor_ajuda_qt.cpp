// AbrirAjudaQt: see abridor_ajuda_qt.h.
#include "updater/abridor_ajuda_qt.h"

#include <cstdlib>

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "updater/janela_progresso_fabrica.h"

namespace {

std::string Ambiente(const char* pNome)
{
    const char* valor = std::getenv(pNome);
    return valor ? valor : "";
}

} // namespace

bool AbrirAjudaQt(const std::filesystem::path& pArquivo, const std::string& pFragmento)
{
    if (!QGuiApplication::instance()) {
        // Checked before QApplication is built, because its constructor aborts the program when no
        // display can be opened.
        if (!HaTela(Ambiente("QT_QPA_PLATFORM"), Ambiente("DISPLAY"), Ambiente("WAYLAND_DISPLAY")))
            return false;
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char nome[] = "Orvek_Update";
        static char* argv[] = {nome, nullptr};
        static QApplication aplicacao(argc, argv);
    }
    QUrl endereco = QUrl::fromLocalFile(QString::fromStdString(pArquivo.string()));
    // Set apart from the path, so a "#" in a file name stays part of the name.
    if (!pFragmento.empty())
        endereco.setFragment(QString::fromStdString(pFragmento));
    return QDesktopServices::openUrl(endereco);
}
