// orvek_gerar_recurso_versao: writes a program's version resource for the build.
//
//   orvek_gerar_recurso_versao --nome NAME --versao A.B.C.D
//                              [--saida-cpp FILE.cpp] [--saida-bin FILE.bin]
//
// --saida-cpp writes C++ source that puts the block into the ELF section
// ".orvek_versioninfo" of the program it is compiled into; --saida-bin writes
// the bare block. A file is only rewritten when its contents change, so an
// unchanged version does not relink every program.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/gerador_recurso_versao.h"

namespace {

bool gravarSeMudou(const std::string& pArquivo, const std::string& pConteudo)
{
    {
        std::ifstream atual(pArquivo, std::ios::binary);
        if (atual) {
            const std::string antes((std::istreambuf_iterator<char>(atual)), std::istreambuf_iterator<char>());
            if (antes == pConteudo)
                return true;
        }
    }
    const std::string temporario = pArquivo + ".tmp";
    {
        std::ofstream saida(temporario, std::ios::binary | std::ios::trunc);
        if (!saida.write(pConteudo.data(), static_cast<std::streamsize>(pConteudo.size())))
            return false;
    }
    return std::rename(temporario.c_str(), pArquivo.c_str()) == 0;
}

constexpr const char* kUso =
    "uso: orvek_gerar_recurso_versao --nome NOME --versao A.B.C.D [--saida-cpp ARQ] [--saida-bin ARQ]\n";

int uso()
{
    std::fputs(kUso, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    TDadosRecursoVersao dados;
    std::string saidaCpp;
    std::string saidaBin;
    for (int i = 1; i < argc; ++i) {
        const std::string opcao = argv[i];
        if (opcao == "--help" || opcao == "-h") {
            std::fputs(kUso, stdout);
            return 0;
        }
        if (i + 1 >= argc)
            return uso();
        const std::string valor = argv[++i];
        if (opcao == "--nome")
            dados.Nome = valor;
        else if (opcao == "--versao")
            dados.Versao = valor;
        else if (opcao == "--saida-cpp")
            saidaCpp = valor;
        else if (opcao == "--saida-bin")
            saidaBin = valor;
        else
            return uso();
    }
    if (dados.Nome.empty() || (saidaCpp.empty() && saidaBin.empty()))
        return uso();

    const auto bloco = TGeradorRecursoVersao::Gerar(dados);
    if (!bloco) {
        std::fprintf(stderr, "orvek_gerar_recurso_versao: versão inválida '%s' (esperado A.B.C.D, de 0 a 65535)\n",
                     dados.Versao.c_str());
        return 1;
    }
    if (!saidaCpp.empty() && !gravarSeMudou(saidaCpp, TGeradorRecursoVersao::FonteCpp(*bloco, dados.Nome))) {
        std::fprintf(stderr, "orvek_gerar_recurso_versao: não foi possível gravar '%s'\n", saidaCpp.c_str());
        return 1;
    }
    if (!saidaBin.empty() && !gravarSeMudou(saidaBin, *bloco)) {
        std::fprintf(stderr, "orvek_gerar_recurso_versao: não foi possível gravar '%s'\n", saidaBin.c_str());
        return 1;
    }
    return 0;
}
