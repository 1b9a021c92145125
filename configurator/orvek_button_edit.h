// TOrvekButtonEdit: a text edit with buttons inside its right edge (the
// button edit of the configurator's forms), and TOrvekDBButtonEdit, the same
// edit bound to a field of a record list.
#pragma once

#include <QLineEdit>

class QAbstractItemModel;
class QAction;
class QDataWidgetMapper;
class QIcon;

class TOrvekButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TOrvekButtonEdit(QWidget* pPai = nullptr);

    // Adds a button after the others (object name "Botao<n>", n from 0),
    // visible; its triggered() signal is its click.
    QAction* AdicionarBotao(const QIcon& pIcone, const QString& pDica);
    // Button pIndice, nullptr when the edit has no such button.
    QAction* Botao(int pIndice) const;
    int QuantidadeBotoes() const;
};

class TOrvekDBButtonEdit : public TOrvekButtonEdit {
    Q_OBJECT
public:
    explicit TOrvekDBButtonEdit(QWidget* pPai = nullptr);

    // Binds the text to column pColuna of pModelo (its current row; the
    // mapper moves it), which must outlive the edit. Edits are written back
    // when the edit loses the focus.
    void Vincular(QAbstractItemModel* pModelo, int pColuna);
    QDataWidgetMapper* Mapeador() const { return FMapeador; }

private:
    QDataWidgetMapper* FMapeador;
};
