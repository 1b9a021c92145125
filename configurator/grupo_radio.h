// TGrupoRadio: a captioned group of exclusive radio items with an item index,
// as the settings window uses it. Setting the index from code changes the
// selection exactly as a click does, and both report the change.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

class TGrupoRadio : public QGroupBox {
    Q_OBJECT
public:
    // Items get the object names <pNome>Item0, <pNome>Item1, ...; none is selected.
    TGrupoRadio(const QString& pNome, const QString& pTitulo, const QStringList& pItens, QWidget* pPai = nullptr);

    // The selected item, -1 for none.
    int ItemIndex() const;
    // Selects item pIndice (clamped to the items); ItemIndexAlterado follows
    // only when the selection changes.
    void SetItemIndex(int pIndice);

signals:
    // The selection changed, by a click or by SetItemIndex.
    void ItemIndexAlterado(int pIndice);

private:
    QButtonGroup* FGrupo;
};
