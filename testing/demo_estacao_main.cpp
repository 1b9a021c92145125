// orvek-demo-estacao: writes the demo station's settings under ORVEK_ROOT, as the
// configurator saves them, for scripts/demo.sh:
//   orvek-demo-estacao [--cnpj DIGITS] [--banco N] [--origem N] [--pdv FOLDER]
//                      [--tempo MINUTES] [--instalar-pdv A.B.C.D]
// The settings go through TOrvek_UpdateConfig (the CNPJ stored scrambled with
// the key of the deployment settings, which must be in place). --instalar-pdv
// also puts a point-of-sale program of that version into <FOLDER>PROGRAMS\PDV.exe
// when none is there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "foundation/orvek_update_config.h"
#include "platform/win_path.h"
#include "testing/programa_com_versao.h"

namespace {

constexpr const char* kUsage =
    "usage: orvek-demo-estacao [--cnpj DIGITS] [--banco N] [--origem N] [--pdv FOLDER]\n"
    "                          [--tempo MINUTES] [--instalar-pdv A.B.C.D]\n"
    "  writes the demo station's settings under $ORVEK_ROOT (which must be set)\n";

int usage()
{
    std::cerr << kUsage;
    return 2;
}

bool inteiro(const std::string& texto, int32_t& valor)
{
    char* fim = nullptr;
    const long v = std::strtol(texto.c_str(), &fim, 10);
    if (texto.empty() || *fim != '\0' || v < 0 || v > 100000)
        return false;
    valor = static_cast<int32_t>(v);
    return true;
}

int falha(const std::string& texto)
{
    std::cerr << "orvek-demo-estacao: " << texto << "\n";
    return 1;
}

std::string mensagens(const TOrvek_UpdateConfig& config)
{
    std::string texto;
    for (const auto& linha : config.MsgErro)
        texto += (texto.empty() ? "" : "; ") + linha;
    return texto;
}

} // namespace

int main(int argc, char** argv)
{
    // The demo's station: the customer's CNPJ of the sample scenario, the kit's
    // local SQLite database (Banco 1), updates from the Internet (Origem 0).
    std::string cnpj = "00000000000191", pdv = "C:\\SISTEMAS\\PDVORVEK\\", versaoPdv;
    int32_t banco = 1, origem = 0, tempo = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        const bool temValor = i + 1 < argc;
        if (arg == "--cnpj" && temValor)
            cnpj = argv[++i];
        else if (arg == "--pdv" && temValor)
            pdv = argv[++i];
        else if (arg == "--instalar-pdv" && temValor)
            versaoPdv = argv[++i];
        else if (!((arg == "--banco" && temValor && inteiro(argv[++i], banco)) ||
                   (arg == "--origem" && temValor && inteiro(argv[++i], origem)) ||
                   (arg == "--tempo" && temValor && inteiro(argv[++i], tempo))))
            return usage();
    }
    if (!std::getenv("ORVEK_ROOT"))
        return falha("ORVEK_ROOT is not set; the station's settings would go to the machine's kit");

    try {
        // Reads the file (writing it first when there is none), as the configurator does.
        TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
        config.SetPathPDV(pdv);
        config.SetBanco(banco);
        config.SetOrigem(origem);
        config.SetTempo(tempo);
        if (!config.SetCNPJ(cnpj))
            return falha(mensagens(config));
        if (!config.GravarIni())
            return falha("cannot write " + config.ConfigIni() + ": " + mensagens(config));

        // Read back as the service will.
        TOrvek_UpdateConfig::ReleaseInstance();
        TOrvek_UpdateConfig& lido = TOrvek_UpdateConfig::GetInstance();
        if (lido.CNPJ() != cnpj)
            return falha("the CNPJ read back from " + lido.ConfigIni() + " differs from the one written");
        std::cout << "orvek-demo-estacao: " << lido.ConfigIni() << ": CNPJ set (stored scrambled), Banco "
                  << lido.Banco() << ", Origem " << lido.Origem() << ", PDVORVEK " << lido.PathPDV() << ", Veltra "
                  << lido.PathVeltra() << ", Tempo " << lido.Tempo() << " min\n";

        if (!versaoPdv.empty()) {
            const std::string programa = lido.PathPDV() + "PROGRAMS\\PDV.exe";
            const auto destino = orvek::platform::toNativePath(programa);
            if (!destino)
                return falha("invalid point-of-sale folder: " + lido.PathPDV());
            if (!std::filesystem::exists(*destino)) {
                std::filesystem::create_directories(destino->parent_path());
                std::ofstream out(*destino, std::ios::binary);
                out << orvek::testing::programaComVersao("PDV", versaoPdv);
                out.close();
                if (!out)
                    return falha("cannot write " + destino->string());
                std::cout << "orvek-demo-estacao: " << programa << ": point-of-sale program " << versaoPdv
                          << " installed\n";
            }
        }
    } catch (const std::exception& e) {
        return falha(e.what());
    }
    TOrvek_UpdateConfig::ReleaseInstance();
    return 0;
}
