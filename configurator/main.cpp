// OrvekUpdateConfigurador: the data module, then the main window, then the loop.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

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
#include "platform/window_platforms.h"

namespace {

std::string Ambiente(const char* pNome)
{
    const char* valor = std::getenv(pNome);
    return valor ? valor : "";
}

} // namespace

int main(int argc, char** argv) {
    // The display first, then none: without a display that answers the
    // window program says so in one line instead of Qt's abort (what Qt says
    // about the display it could not open is not this program's output).
    const std::string pedida = Ambiente("QT_QPA_PLATFORM");
    std::string plataformas = orvek::platform::windowPlatformsToTry(pedida, Ambiente("DISPLAY"), Ambiente("WAYLAND_DISPLAY"));
    std::vector<char*> args(argv, argv + argc);
    std::string opcao = "-platform";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), {opcao.data(), plataformas.data()});
    args.push_back(nullptr);
    int contagem = static_cast<int>(args.size()) - 1;
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(contagem, args.data());
    qInstallMessageHandler(anterior);
    if (QGuiApplication::platformName() == orvek::platform::kNoDisplayPlatform &&
        !orvek::platform::asksForNoDisplay(pedida)) {
        const std::string display = Ambiente("DISPLAY");
        std::fprintf(stderr, "OrvekUpdateConfigurador: sem tela: %s\n",
                     display.empty() ? "DISPLAY não definido (use uma sessão gráfica ou ssh -X)"
                                     : ("o display \"" + display + "\" não responde").c_str());
        return 1;
    }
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
