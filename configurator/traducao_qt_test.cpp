// Qt's own words come in Portuguese, as the program loads them at start.
#include "configurator/traducao_qt.h"

#include <memory>

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A caption without its mnemonic and its shortcut.
QString Limpo(QString pTexto) { return pTexto.remove('&').section('\t', 0, 0); }

} // namespace

TEST(TraducaoQtTest, QtsOwnMenusAndButtonsArePortuguese) {
    // The test program loads the translation as the configurator does; a
    // second load finds the same file.
    EXPECT_EQ(CarregarTraducaoQt(), "");

    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList itens;
    for (QAction* acao : menu->actions())
        if (!acao->isSeparator())
            itens << Limpo(acao->text());
    EXPECT_EQ(itens, (QStringList{"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Excluir", "Selecionar tudo"}));

    // The buttons of Qt's dialogs (message boxes, the folder picker).
    QDialogButtonBox caixa(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel |
                           QDialogButtonBox::Open);
    QStringList botoes;
    for (auto botao : {QDialogButtonBox::Yes, QDialogButtonBox::No, QDialogButtonBox::Cancel, QDialogButtonBox::Open})
        botoes << Limpo(caixa.button(botao)->text());
    EXPECT_EQ(botoes, (QStringList{"Sim", "Não", "Cancelar", "Abrir"}));
}
