// Orvek_Update.exe: the updater. One instance per machine; without arguments
// the maintenance run, with the five scrambled words of today the update of
// the named service (TFrmAtualizador).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/maquina_util.h"
#include "foundation/orvek_update_config.h"
#include "foundation/robo_log.h"
#include "platform/instance_lock.h"
#include "updater/abridor_ajuda.h"
#include "updater/abridor_ajuda_qt.h"
#include "updater/atualizador_versao.h"
#include "updater/execute_sistema.h"
#include "updater/frm_atualizador.h"
#include "updater/janela_progresso_fabrica.h"

namespace {

constexpr const char* kUso =
    "uso: Orvek_Update.exe\n"
    "       Orvek_Update.exe DATA SISTEMA VERSAO SERVICO PROGRAMA\n"
    "  Sem argumentos: a manutenção do kit (a própria atualização, a retirada do\n"
    "  serviço antigo, as chaves antigas do Orvek_Update.ini, a instalação e o\n"
    "  início dos serviços OrvekSistemasUpdateService e OrvekFiscalFila).\n"
    "  Com as cinco palavras embaralhadas de hoje (passadas pelo serviço de\n"
    "  atualização ou pelo configurador): a atualização do serviço nomeado.\n"
    "  Qualquer outra linha de comando não muda nada e fica registrada no log.\n"
    "  Uma instância por máquina: uma segunda termina logo, sem nada fazer.\n";

int Rodar(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h" ||
                      std::string_view(argv[1]) == "/?")) {
        std::fputs(kUso, stdout);
        return 0;
    }
    std::error_code ec;
    const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string nome = programa.empty() ? std::string("Orvek_Update.exe") : programa.filename().string();
    // Kept for the life of the process by the single-instance test; its
    // descriptor is close-on-exec, so the instance the restart script starts
    // is not locked out by this one once it has ended.
    auto instancia = std::make_unique<orvek::platform::InstanceLock>(nome);
    if (instancia->outcome() == orvek::platform::InstanceLock::Outcome::kHeldElsewhere)
        return 0;
    if (!instancia->acquired()) {
        std::fprintf(stderr, "Orvek_Update: %s\n", instancia->error().c_str());
        TRoboLog::GerarLogErro("[Orvek_Update][Erro]: " + instancia->error(), TTipoLog::tmNormal);
        return 1;
    }
    TExecuteSistema::ManterInstancia(std::move(instancia));
    TAtualizadorVersao::DefinirFabricaJanela(CriarJanelaProgresso);
    DefinirAbridorAjuda(AbrirAjudaQt);
    try {
        return TFrmAtualizador::FormCreate(std::vector<std::string>(argv + 1, argv + argc),
                                           programa.empty() ? std::string(argv[0]) : programa.string());
    } catch (const std::exception& e) {
        // Where a window program would show its error report.
        std::fprintf(stderr, "Orvek_Update: %s\n", e.what());
        TRoboLog::GerarLogErro(std::string("[Orvek_Update][Erro]: ") + e.what(), TTipoLog::tmNormal);
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int codigo = Rodar(argc, argv);
    TMaquinaUtil::FreeMaquina();
    TOrvek_UpdateConfig::ReleaseInstance();
    return codigo;
}
