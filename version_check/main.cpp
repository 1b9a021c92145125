// OrvekUpdateServico.exe: compares the versions of the kit's programs once and
// ends. "--help" prints the usage. Other arguments change nothing: the
// updater runs this file with "/uninstall /silent" while the retired service
// of this name is still installed, and anything else is noted in the log.
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/maquina_util.h"
#include "foundation/orvek_update_config.h"
#include "foundation/robo_log.h"
#include "platform/control_escape.h"
#include "platform/text_case.h"
#include "version_check/frm_orvek_update_servico.h"

namespace {

constexpr const char* kUso =
    "uso: OrvekUpdateServico.exe\n"
    "  Compara as versões de Orvek_Update.exe, OrvekUpdateConfigurador.exe e\n"
    "  OrvekUpdateService.exe na pasta do kit e registra no log (com e-mail)\n"
    "  quando não são iguais. Não recebe argumentos.\n"
    "  Saída: 0 versões iguais, 1 versões diferentes, 2 erro.\n";

// An argument as the log shows it: control characters escaped, cut short.
std::string ArgumentoNoLog(std::string_view pArgumento)
{
    constexpr size_t kMaximo = 200;
    if (pArgumento.size() <= kMaximo)
        return orvek::platform::escapeControls(pArgumento);
    return orvek::platform::escapeControls(pArgumento.substr(0, kMaximo)) + "...";
}

bool ChaveDoServicoAntigo(std::string_view pArgumento)
{
    return orvek::platform::equalsIgnoringCase(pArgumento, "/uninstall") ||
           orvek::platform::equalsIgnoringCase(pArgumento, "/silent") ||
           orvek::platform::equalsIgnoringCase(pArgumento, "/install");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h" ||
                      std::string_view(argv[1]) == "/?")) {
        std::fputs(kUso, stdout);
        return 0;
    }
    std::string ignorados;
    for (int i = 1; i < argc; ++i)
        if (!ChaveDoServicoAntigo(argv[i]))
            ignorados += std::string(ignorados.empty() ? "" : " ") + "\"" +
                         ArgumentoNoLog(argv[i]) + "\"";
    if (!ignorados.empty())
        TRoboLog::GerarLogErro("[OrvekUpdateServico] Argumentos ignorados (o programa não recebe argumentos): " +
                                   ignorados,
                               TTipoLog::tmNormal);
    const int codigo = TfrmOrvekUpdateServico::FormCreate();
    TMaquinaUtil::FreeMaquina();
    TOrvek_UpdateConfig::ReleaseInstance();
    return codigo;
}
