// Tests of the help file opener over Qt's URL opener: the file URL and the
// page fragment that reach the desktop's handler.
#include "updater/abridor_ajuda_qt.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace {

class TReceptorUrl : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Recebidas;
public slots:
    void abrir(const QUrl& pUrl) { Recebidas.push_back(pUrl); }
};

TEST(AbridorAjudaQtTest, TheViewerGetsTheFileUrlWithThePage)
{
    // The offscreen platform has no desktop: the test takes the place of the
    // handler that a desktop registers for file URLs.
    TReceptorUrl receptor;
    QDesktopServices::setUrlHandler("file", &receptor, "abrir");
    EXPECT_TRUE(AbrirAjudaQt("/opt/kit/Ajuda #1/Manual.pdf", "page=12"));
    EXPECT_TRUE(AbrirAjudaQt("/opt/kit/Ajuda.html", ""));
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(receptor.Recebidas.size(), 2);
    const QUrl pdf = receptor.Recebidas[0];
    EXPECT_TRUE(pdf.isLocalFile());
    EXPECT_EQ(pdf.toLocalFile(), "/opt/kit/Ajuda #1/Manual.pdf");   // a "#" in the name is no fragment
    EXPECT_EQ(pdf.fragment(), "page=12");
    EXPECT_EQ(receptor.Recebidas[1].toString(), "file:///opt/kit/Ajuda.html");
}

} // namespace

#include "abridor_ajuda_qt_test.moc"
