// orvek-janela-progresso-imagem: shows the self-update's progress window as it
// looks halfway through a download and saves a picture of it as PNG, for the
// maintainer's documentation (scripts/screenshots_updater.sh runs it under Xvfb).
#include <cstdio>

#include <QApplication>
#include <QWidget>

#include "updater/frm_atualizador_automatico.h"
#include "updater/janela_progresso_qt.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s arquivo.png\n", argv[0]);
        return 2;
    }
    QApplication aplicacao(argc, argv);
    TJanelaProgressoQt janela;
    janela.Mostrar(TFrmAtualizadorAutomatico::kTitulo);
    const int64_t total = 8519680, recebido = 3565158;
    janela.DefinirProgresso(recebido, total);
    janela.DefinirStatus(TFrmAtualizadorAutomatico::TextoProgresso(recebido, total));
    QApplication::processEvents();
    if (!janela.Janela()->grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "não foi possível gravar %s\n", argv[1]);
        return 1;
    }
    return 0;
}
