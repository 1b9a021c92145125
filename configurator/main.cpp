// OrvekUpdateConfigurador: the data module, then the main window, then the loop.
#include <iostream>

#include <QApplication>
#include <QScreen>

#include "configurator/localidade_kit.h"
#include "configurator/traducao_qt.h"
#include "configurator/frm_configurador.h"
#include "configurator/painel_servico.h"
#include "configurator/seletor_pasta.h"
#include "foundation/dm_dados.h"
#include "foundation/orvek_update_config.h"
#include "platform/win_path.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FixarLocalidadeKit();
    if (const std::string erro = CarregarTraducaoQt(); !erro.empty())
        std::cerr << "OrvekUpdateConfigurador: " << erro << "\n";
    int resultado = 0;
    {
        TDMDados dmDados;
        TSeletorPastaDialogo seletorPasta;
        // Windows form below ORVEK_ROOT, a native folder elsewhere.
        const std::string pasta = orvek::platform::toWindowsPath(QCoreApplication::applicationDirPath().toStdString());
        const std::string pastaPrograma = pasta + (pasta.rfind('/', 0) == 0 ? "/" : "\\");
        TfrmConfigurador janela({dmDados, seletorPasta, pastaPrograma});
        // The right half: owned by the window, it reads the service's state at once.
        new TPainelServico(janela, dmDados, TDependenciasPainel::KitDoServico());
        if (QScreen* tela = janela.screen())
            janela.move(tela->availableGeometry().center() - janela.rect().center());
        janela.show();
        resultado = app.exec();
    }
    TOrvek_UpdateConfig::ReleaseInstance();
    return resultado;
}
