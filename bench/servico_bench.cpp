// orvek_bench_servico: the updater's update of a named service as the command
// line runs it (TAtualizadorAutomatico::AtualizarVersao: API log-in and version
// query, the download of the kit archive, unpack into temp_api\, the journaled
// swap with .old backups over the updater's folder, clean-up), with no service
// to stop, for bench/servico_bench.sh.
//   orvek_bench_servico paths <root>          prints "kit=<native updater folder>"
//   orvek_bench_servico update <root> <zip>   runs one update of the root the script prepared,
//                                              the API test double (in this process, on loopback)
//                                              publishing <zip> as the kit archive;
//                                              prints "seconds=<s> setup=<s>"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bench/implantacao_bench.h"
#include "foundation/orvek_update_config.h"
#include "platform/win_path.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "testing/test_files.h"
#include "updater/atualizador_automatico.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

int Atualizar(const fs::path& pArquivo)
{
    const auto processo = std::chrono::steady_clock::now();
    auto cenario = orvek::testing::ApiScenario::exampleDeploy();
    cenario.versoesSistema = nlohmann::json::array(
        {{{"Id", 7}, {"IDEmpresa", 1}, {"Sistema", "Orvek_Update13"}, {"Versao", "3.0.0.2"}, {"UsuarioFTP", "ftp"},
          {"SenhaFTP", "senha-ftp"}, {"nomeExe", "Orvek_Update.zip"}, {"CaminhoFTP", "/orveksistemas1/Web/ftp/kit/"},
          {"dataExecutavel", "2026-11-30T10:20:30.000"}}});
    cenario.arquivos["kit/Orvek_Update.zip"] = orvek::testing::readFile(pArquivo);
    orvek::testing::ApiTestDouble::Options opcoes;
    opcoes.reportToGtest = false;
    opcoes.onFailure = [](const std::string& f) { std::cerr << "orvek_bench_servico: API: " << f << "\n"; };
    orvek::testing::ApiTestDouble api(cenario, opcoes);
    orvek::bench::Implantacao(api);

    const auto inicio = std::chrono::steady_clock::now();
    TAtualizadorAutomatico atualizador("Orvek_Update13", "3.0.0.1", "", "");
    atualizador.FPathTrabalho = kKit;
    atualizador.FPathTemp = std::string(kKit) + "temp_api\\";
    const bool trocado = atualizador.AtualizarVersao();
    const std::chrono::duration<double> levou = std::chrono::steady_clock::now() - inicio;
    TOrvek_UpdateConfig::ReleaseInstance();
    if (!trocado) {
        std::cerr << "orvek_bench_servico: nothing was swapped\n";
        return 1;
    }
    const std::chrono::duration<double> antes = inicio - processo;
    std::printf("seconds=%.3f setup=%.3f\n", levou.count(), antes.count());
    return 0;
}

int usage()
{
    std::cerr << "usage: orvek_bench_servico paths ROOT | update ROOT ZIP\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string comando = argc > 1 ? argv[1] : "";
    if (argc < 3 || setenv("ORVEK_ROOT", argv[2], 1) != 0)
        return usage();
    try {
        if (comando == "paths" && argc == 3) {
            const auto kit = orvek::platform::toNativePath(kKit);
            std::printf("kit=%s\n", kit ? kit->c_str() : "");
            return 0;
        }
        if (comando == "update" && argc == 4)
            return Atualizar(argv[3]);
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "orvek_bench_servico: " << e.what() << "\n";
        return 1;
    }
}
