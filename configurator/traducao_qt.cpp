// See traducao_qt.h.
#include "configurator/traducao_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

std::string CarregarTraducaoQt() {
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application: it must live as long as the texts it gives.
    auto* traducao = new QTranslator(QCoreApplication::instance());
    if (!traducao->load(QStringLiteral("qtbase_pt_BR"), pasta)) {
        delete traducao;
        return "tradução qtbase_pt_BR não encontrada em " + pasta.toStdString() +
               " (pacote qt6-translations-l10n)";
    }
    QCoreApplication::installTranslator(traducao);
    return "";
}
