// TOrvekButtonEdit, TOrvekDBButtonEdit: see orvek_button_edit.h.
#include "configurator/orvek_button_edit.h"

#include <QAction>
#include <QDataWidgetMapper>
#include <QIcon>

namespace {

QString NomeBotao(int pIndice) { return QStringLiteral("Botao%1").arg(pIndice); }

} // namespace

TOrvekButtonEdit::TOrvekButtonEdit(QWidget* pPai) : QLineEdit(pPai) {}

QAction* TOrvekButtonEdit::AdicionarBotao(const QIcon& pIcone, const QString& pDica)
{
    QAction* botao = new QAction(pIcone, pDica, this);
    // The new action is already a child but has no name yet, so the count does not include it: the
    // first button becomes "Botao0".
    botao->setObjectName(NomeBotao(QuantidadeBotoes()));
    botao->setToolTip(pDica);
    addAction(botao, QLineEdit::TrailingPosition);
    return botao;
}

QAction* TOrvekButtonEdit::Botao(int pIndice) const
{
    return pIndice < 0 ? nullptr : findChild<QAction*>(NomeBotao(pIndice), Qt::FindDirectChildrenOnly);
}

int TOrvekButtonEdit::QuantidadeBotoes() const
{
    int n = 0;
    // Counts up to the first missing name: with "Botao0" and "Botao2" alone the result is 1.
    // Numbers must stay without gaps.
    while (Botao(n))
        ++n;
    return n;
}

TOrvekDBButtonEdit::TOrvekDBButtonEdit(QWidget* pPai) : TOrvekButtonEdit(pPai), FMapeador(new QDataWidgetMapper(this))
{
    FMapeador->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
}

void TOrvekDBButtonEdit::Vincular(QAbstractItemModel* pModelo, int pColuna)
{
    FMapeador->clearMapping();
    // setModel() drops existing mappings, so it comes before addMapping(); toFirst() then loads
    // the first row into the edit.
    FMapeador->setModel(pModelo);
    FMapeador->addMapping(this, pColuna);
    FMapeador->toFirst();
}
