// Tests of TFrmBaseVisual: TratarEditButton on a plain and on a data-bound
// button edit, down to the buttons drawn in the edit, and the footer drawn.
#include "configurator/frm_base_visual.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDataWidgetMapper>
#include <QIcon>
#include <QStandardItemModel>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "configurator/orvek_button_edit.h"
#include "testing/scoped_orvek_root.h"

namespace {

// The tool button the edit draws for button pIndice: shown or not.
bool BotaoDesenhado(const TOrvekButtonEdit& pEdit, int pIndice)
{
    for (const QToolButton* b : pEdit.findChildren<QToolButton*>())
        if (b->defaultAction() == pEdit.Botao(pIndice))
            return b->isVisibleTo(&pEdit);
    ADD_FAILURE() << "no tool button for button " << pIndice;
    return false;
}

void AdicionarDoisBotoes(TOrvekButtonEdit& pEdit)
{
    const QIcon icone = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    pEdit.AdicionarBotao(icone, "Procurar");
    pEdit.AdicionarBotao(icone, "Limpar");
}

template <class Edit>
void ConfereAlternancia(Edit& pEdit)
{
    for (const bool flag : {true, false, true}) {
        SCOPED_TRACE(flag);
        TFrmBaseVisual::TratarEditButton(pEdit, flag);
        EXPECT_EQ(pEdit.Botao(0)->isVisible(), flag);
        EXPECT_EQ(pEdit.Botao(1)->isVisible(), !flag);
        EXPECT_EQ(BotaoDesenhado(pEdit, 0), flag);
        EXPECT_EQ(BotaoDesenhado(pEdit, 1), !flag);
    }
}

TEST(FrmBaseVisualTest, TratarEditButtonShowsTheFirstButtonForTheFlagAndTheSecondOtherwise)
{
    TOrvekButtonEdit edit;
    AdicionarDoisBotoes(edit);
    ASSERT_EQ(edit.QuantidadeBotoes(), 2);
    EXPECT_EQ(edit.Botao(1)->objectName(), "Botao1");
    edit.show();
    ConfereAlternancia(edit);

    // Bound to a record list's field: the buttons change, the value stays.
    QStandardItemModel lista(1, 2);
    lista.setData(lista.index(0, 1), "C:\\SISTEMAS\\PDVORVEK\\");
    TOrvekDBButtonEdit vinculado;
    AdicionarDoisBotoes(vinculado);
    vinculado.Vincular(&lista, 1);
    vinculado.show();
    EXPECT_EQ(vinculado.text(), "C:\\SISTEMAS\\PDVORVEK\\");
    ConfereAlternancia(vinculado);
    EXPECT_EQ(vinculado.text(), "C:\\SISTEMAS\\PDVORVEK\\");
    vinculado.setText("C:\\SISTEMAS\\VELTRA\\");
    ASSERT_TRUE(vinculado.Mapeador()->submit());
    EXPECT_EQ(lista.data(lista.index(0, 1)).toString(), "C:\\SISTEMAS\\VELTRA\\");
}

TEST(FrmBaseVisualTest, TratarEditButtonSkipsButtonsTheEditLacks)
{
    TOrvekButtonEdit semBotoes;
    TFrmBaseVisual::TratarEditButton(semBotoes, true);
    EXPECT_EQ(semBotoes.Botao(0), nullptr);

    TOrvekButtonEdit umBotao;
    umBotao.AdicionarBotao(QIcon(), "Procurar");
    TFrmBaseVisual::TratarEditButton(umBotao, false);
    EXPECT_FALSE(umBotao.Botao(0)->isVisible());
    EXPECT_EQ(umBotao.Botao(1), nullptr);
    EXPECT_EQ(umBotao.Botao(-1), nullptr);
}


TEST(FrmBaseVisualTest, TheFooterCaptionsStayReadableUnderTheMouseAndWhenPressed)
{
    orvek::testing::ScopedOrvekRoot root;
    TFrmBaseVisual janela(nullptr, [] { return std::string("3.0.0.1"); });
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    auto* botao = janela.findChild<QToolButton*>("btnSair");
    ASSERT_NE(botao, nullptr);
    // The share of light pixels where the button is drawn (with the footer
    // behind it): its white caption on a green ground is a small share.
    auto claros = [&] {
        const QImage imagem = janela.grab(QRect(botao->mapTo(&janela, QPoint(0, 0)), botao->size())).toImage();
        int n = 0;
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x)
                n += qGray(imagem.pixel(x, y)) > 200 ? 1 : 0;
        return double(n) / (imagem.width() * imagem.height());
    };
    const struct {
        const char* estado;
        std::function<void()> levar;
    } estados[] = {
        {"at rest", [] {}},
        {"under the mouse", [&] { QTest::mouseMove(botao); }},
        {"pressed", [&] { QTest::mousePress(botao, Qt::LeftButton); }},
    };
    for (const auto& estado : estados) {
        SCOPED_TRACE(estado.estado);
        estado.levar();
        const double parte = claros();
        EXPECT_GT(parte, 0.0);    // the caption is there
        EXPECT_LT(parte, 0.25);   // on a dark ground, not a light one
    }
    QTest::mouseRelease(botao, Qt::LeftButton);
}

} // namespace
