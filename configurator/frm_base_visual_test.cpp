// Tests of TFrmBaseVisual.TratarEditButton on a plain and on a data-bound
// button edit, down to the buttons drawn in the edit.
#include "configurator/frm_base_visual.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDataWidgetMapper>
#include <QIcon>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>

#include "configurator/orvek_button_edit.h"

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

} // namespace
