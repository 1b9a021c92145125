// Tests of the progress window under the offscreen platform, and of the
// choice between it and the text form.
#include "updater/janela_progresso_qt.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "updater/janela_progresso_fabrica.h"

namespace {

// Runs the window tests without a screen, by giving the whole test program one QApplication on the
// offscreen platform. googletest calls SetUp before the first test and TearDown after the last.
// The tests find the controls by object name, drive them with simulated clicks, closes and timers,
// and read the result from the controls or from Cancelada. HaTela needs no window and is checked
// against a table.
class AmbienteQt : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The platform must be set before this, since Qt chooses it while the application is
        // constructed.
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication refers to these for its whole life; declared before m_app, they outlive it.
    int m_argc = 1;
    char m_nome[16] = "updater_janela";
    char* m_argv[2] = {m_nome, nullptr};
    std::unique_ptr<QApplication> m_app;
};
// googletest takes ownership of the environment. Initialising a global registers it before main
// runs the tests.
const auto* const g_ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

template <class T>
T* Filho(const TJanelaProgressoQt& pJanela, const char* pNome)
{
    // Gives nullptr when no child has both this type and this name, so renaming a control in the
    // form breaks these tests.
    return pJanela.Janela()->findChild<T*>(pNome);
}

TEST(JanelaProgressoQtTest, ShowsTheFormsControlsTextAndProgress)
{
    TJanelaProgressoQt janela;
    QWidget* w = janela.Janela();
    EXPECT_EQ(w->objectName(), "FrmAtualizadorAutomatico");
    EXPECT_EQ(w->size(), QSize(483, 98));
    auto* status = Filho<QLabel>(janela, "lbStatus");
    auto* barra = Filho<QProgressBar>(janela, "ProgressBar");
    ASSERT_TRUE(status && barra && Filho<QPushButton>(janela, "btnCancelar"));
    EXPECT_EQ(status->text(), "Status");
    EXPECT_EQ(barra->size(), QSize(449, 26));

    janela.Mostrar("Atualização automática");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Atualização automática");
    janela.DefinirStatus("Recebendo nova atualização 50% | Baixado 1,500 KBs");
    EXPECT_EQ(status->text(), "Recebendo nova atualização 50% | Baixado 1,500 KBs");

    struct Caso {
        int64_t posicao, maximo;
        int valor;   // in thousandths of the bar
    };
    // An unknown size (maximum 0) gives an empty bar, and positions past either end are clamped:
    // 200 of 100 fills it, -1 empties it. The last pair is half of its maximum, so 500, though
    // both numbers exceed 2147483647.
    const Caso casos[] = {
        {50, 100, 500}, {5, 0, 0}, {200, 100, 1000}, {-1, 100, 0},
        {5368709120, 10737418240, 500},   // sizes beyond an int
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.posicao);
        janela.DefinirProgresso(caso.posicao, caso.maximo);
        EXPECT_EQ(barra->value(), caso.valor);
    }
    // Showing the form and moving the bar must not count as a cancel.
    EXPECT_FALSE(janela.Cancelada());
    janela.Fechar();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(janela.Cancelada());   // closing it ourselves is no cancel
}

TEST(JanelaProgressoQtTest, TheButtonOrClosingTheWindowCancels)
{
    {
        TJanelaProgressoQt janela;
        janela.Mostrar("Atualização automática");
        // The click sets the flag through the button's signal; Cancelada then only reports it.
        QTest::mouseClick(Filho<QPushButton>(janela, "btnCancelar"), Qt::LeftButton);
        EXPECT_TRUE(janela.Cancelada());
    }
    {
        TJanelaProgressoQt janela;
        janela.Mostrar("Atualização automática");
        // Takes the other path to the same flag: the close event passes through the window's event
        // filter.
        janela.Janela()->close();
        EXPECT_TRUE(janela.Cancelada());
        janela.Mostrar("Atualização automática");   // shown again: a new start
        EXPECT_FALSE(janela.Cancelada());
    }
}

TEST(JanelaProgressoQtTest, TheModalFormWaitsForTheUserAndGivesItsTag)
{
    TJanelaProgressoQt janela;
    QWidget* w = janela.Janela();
    struct Caso {
        const char* nome;
        std::function<void()> fechar;
        int tag;
    } casos[] = {
        {"closed, nothing set the Tag", [w] { w->close(); }, 0},
        {"closed with Tag 1", [w] { w->setProperty("Tag", 1); w->close(); }, 1},
        {"the button", [&janela] { QTest::mouseClick(Filho<QPushButton>(janela, "btnCancelar"), Qt::LeftButton); }, 0},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        w->setProperty("Tag", QVariant());
        bool modal = false;
        QTimer::singleShot(0, [&] {
            modal = w->isVisible() && QApplication::activeModalWidget() == w;
            caso.fechar();
        });
        EXPECT_EQ(janela.MostrarModal("Atualização automática"), caso.tag);
        EXPECT_TRUE(modal);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), "Atualização automática");
    }
    EXPECT_FALSE(w->isModal());   // a later download shows it modeless again
}

TEST(JanelaProgressoQtTest, TheMessageIsAWarningBoxWithTheText)
{
    TJanelaProgressoQt janela;
    janela.Mostrar("Atualização automática");
    QString visto;
    // Queued before Mensagem, which blocks. The timer fires inside the box's own event loop,
    // copies the text and accepts the box, and this lets Mensagem return.
    QTimer::singleShot(0, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(caixa, nullptr);
        visto = caixa->text();
        caixa->accept();
    });
    janela.Mensagem("Não foi possível baixar a atualização: HTTP/1.1 404 Not Found");
    EXPECT_EQ(visto, "Não foi possível baixar a atualização: HTTP/1.1 404 Not Found");
}

TEST(JanelaProgressoFabricaTest, AWindowOnlyWhereADisplayIsThere)
{
    struct Caso {
        const char* plataforma;
        const char* display;
        const char* wayland;
        bool tela;
    };
    // A named platform outweighs the variables of the others: "xcb" with only a Wayland display
    // gives no window, nor does "wayland" with only DISPLAY. In "xcb:nomitshm" the option is cut
    // off before comparing.
    const Caso casos[] = {
        {"", "", "", false},               // a service's environment
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"offscreen", ":0", "", false},
        {"minimal", ":0", "wayland-0", false},
        {"xcb", "", "wayland-0", false},
        {"xcb:nomitshm", ":99", "", true},
        {"wayland", ":0", "", false},
        {"vnc", "", "", true},
    };
    for (const auto& caso : casos) {
        // Names the failing row by its three inputs, for example "xcb||wayland-0".
        SCOPED_TRACE(std::string(caso.plataforma) + "|" + caso.display + "|" + caso.wayland);
        EXPECT_EQ(HaTela(caso.plataforma, caso.display, caso.wayland), caso.tela);
    }
    // Under the offscreen platform the updater uses the text form.
    EXPECT_EQ(dynamic_cast<TJanelaProgressoQt*>(CriarJanelaProgresso().get()), nullptr);
}

} // namespace
