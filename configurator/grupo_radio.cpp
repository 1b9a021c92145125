// The radio group: QButtonGroup with ids 0..n-1.
#include "configurator/grupo_radio.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds one radio button per caption and numbers them from 0 in a QButtonGroup, so the group's id
// serves as the item index. Clicks and SetItemIndex both end in the group's toggle signal, the
// single place that reports a change.
TGrupoRadio::TGrupoRadio(const QString& pNome, const QString& pTitulo, const QStringList& pItens, QWidget* pPai)
    : QGroupBox(pTitulo, pPai), FGrupo(new QButtonGroup(this)) {
    setObjectName(pNome);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < pItens.size(); ++i) {
        auto* item = new QRadioButton(pItens[i], this);
        item->setObjectName(pNome + "Item" + QString::number(i));
        FGrupo->addButton(item, i);
        layout->addWidget(item);
    }
    // A change toggles two buttons, the old one off and the new one on. Only the second is passed
    // on.
    connect(FGrupo, &QButtonGroup::idToggled, this, [this](int pId, bool pMarcado) {
        if (pMarcado)
            emit ItemIndexAlterado(pId);
    });
}

int TGrupoRadio::ItemIndex() const { return FGrupo->checkedId(); }

void TGrupoRadio::SetItemIndex(int pIndice) {
    const auto botoes = FGrupo->buttons();
    // Without items the clamp's upper bound would be -1, below its lower one, which std::clamp
    // does not allow.
    if (botoes.isEmpty())
        return;
    // With three items, 7 selects 2 and -1 selects 0, so this call cannot clear the selection.
    pIndice = std::clamp(pIndice, 0, static_cast<int>(botoes.size()) - 1);
    if (QAbstractButton* botao = FGrupo->button(pIndice); botao && !botao->isChecked())
        botao->setChecked(true);
}
