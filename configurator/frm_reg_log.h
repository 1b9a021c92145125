// TfrmRegLog: the log browser: the kit's log tree by year, then month, then
// file, and the chosen file's text.
#pragma once

#include <string>

#include "configurator/frm_base_visual.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;

class TfrmRegLog : public TFrmBaseVisual {
    Q_OBJECT
public:
    static constexpr const char* kPastaLog = "C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\";
    // At most this much of a file is shown; a longer one says so at its end.
    static constexpr size_t kLimiteTexto = 4 * 1024 * 1024;

    explicit TfrmRegLog(QWidget* pOwner = nullptr, std::function<std::string()> pVersao = {});

    void ac_SairExecute() override;

public slots:
    // A year chosen: its month folders; the file list and the text stay.
    void cbxAnoPropertiesChange();
    // A month chosen: its ".log" files.
    void cbxMesPropertiesChange();
    // A file chosen: its text (a file that cannot be read leaves the old text
    // and says why).
    void ListaLogClick();

protected:
    void showEvent(QShowEvent* pEvento) override;

private:
    // The names of the sub-folders of pPasta (Windows form), in name order.
    static void CarregarPastas(const std::string& pPasta, QComboBox& pCombo);
    std::string PastaMes() const;

    QComboBox* cbxAno;
    QComboBox* cbxMes;
    QListWidget* ListaLog;
    QPlainTextEdit* MemoLog;
};
