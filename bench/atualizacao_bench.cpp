// orvek_bench_atualizacao: the point-of-sale product update as the service runs
// it (TAtualizaVeltraPDV::AtualizarPDV: API log-in and version query, the
// package taken from the package folder, unpack, name checks, the journaled
// swap over the program folder, clean-up), for bench/atualizacao_bench.sh.
//   orvek_bench_atualizacao paths <root>    prints "programas=<native folder>" and "pacotes=<native folder>"
//   orvek_bench_atualizacao update <root>   runs one update of the root the script prepared;
//                                            prints "seconds=<s> setup=<s>" (the update; the API double's start)
// The root holds the installed program (PROGRAMS\PDV.exe and the old files) and
// the package PDV_310.zip in the package folder; the API test double runs in
// this process on loopback and names that package.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bench/implantacao_bench.h"
#include "foundation/orvek_update_config.h"
#include "platform/date_time.h"
#include "platform/win_path.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "update_service/atualiza_veltra_pdv.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kPastaPDV = "C:\\SISTEMAS\\PDVORVEK\\";
constexpr const char* kProgramas = "C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\";
constexpr const char* kPacotes = "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\PDVORVEK\\";

fs::path Nativo(const char* pCaminho)
{
    const auto nativo = orvek::platform::toNativePath(pCaminho);
    if (!nativo)
        throw std::runtime_error(std::string("caminho inválido: ") + pCaminho);
    return *nativo;
}

int Atualizar()
{
    const auto processo = std::chrono::steady_clock::now();
    auto cenario = orvek::testing::ApiScenario::exampleDeploy();
    cenario.versoesProduto = nlohmann::json::array(
        {{{"Id", 7}, {"Sistema", "PDVORVEK"}, {"Versao", "3.1.0.0"}, {"CaminhoFTP", "pdv/PDV_310.zip"},
          {"dt_inc", "2026-12-01T10:00:00"}, {"usu_inc", 1}, {"usu_alt", 1}}});
    orvek::testing::ApiTestDouble::Options opcoes;
    opcoes.reportToGtest = false;
    opcoes.onFailure = [](const std::string& f) { std::cerr << "orvek_bench_atualizacao: API: " << f << "\n"; };
    orvek::testing::ApiTestDouble api(cenario, opcoes);
    orvek::bench::Implantacao(api);

    const auto inicio = std::chrono::steady_clock::now();
    std::string exe = kPastaPDV, versao;
    orvek::platform::DateTime data = 0;
    TAtualizaVeltraPDV atualiza([](const std::string& l) { std::cerr << "log: " << l << "\n"; });
    const bool instalado = atualiza.AtualizarPDV("12345678000199", kPacotes, exe, versao, data);
    const std::chrono::duration<double> levou = std::chrono::steady_clock::now() - inicio;
    TOrvek_UpdateConfig::ReleaseInstance();
    if (!instalado) {
        std::cerr << "orvek_bench_atualizacao: nothing was installed\n";
        return 1;
    }
    const std::chrono::duration<double> antes = inicio - processo;
    std::printf("seconds=%.3f setup=%.3f\n", levou.count(), antes.count());
    return 0;
}

int usage()
{
    std::cerr << "usage: orvek_bench_atualizacao paths ROOT | update ROOT\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string comando = argc > 1 ? argv[1] : "";
    if (argc != 3)
        return usage();
    if (setenv("ORVEK_ROOT", argv[2], 1) != 0)
        return 1;
    try {
        if (comando == "paths") {
            std::printf("programas=%s\npacotes=%s\n", Nativo(kProgramas).c_str(), Nativo(kPacotes).c_str());
            return 0;
        }
        if (comando == "update")
            return Atualizar();
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "orvek_bench_atualizacao: " << e.what() << "\n";
        return 1;
    }
}
