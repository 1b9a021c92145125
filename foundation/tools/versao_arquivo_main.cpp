// orvek-versao: prints the file version of each program named, as the kit reads
// it from the program's version resource (its own programs and Windows ones).
//
//   orvek-versao FILE...
//
// One line a file, "a.b.c.d", or an empty line for a file without a readable
// version. Exit 0 when every file had one, 1 otherwise, 2 on a wrong command
// line. The layout tool uses it so an install never puts an older program back
// over one the kit has since updated.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/versionamento_sistema.h"
#include "platform/win_path.h"

int main(int argc, char** argv)
{
    if (argc < 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fputs("uso: orvek-versao ARQUIVO...\n"
                   "  Mostra a versão de cada programa (a.b.c.d), uma linha por arquivo;\n"
                   "  uma linha vazia para um arquivo sem versão legível (saída 1).\n",
                   argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    int codigo = 0;
    for (int i = 1; i < argc; ++i) {
        // A path of the command line: a relative one names a file of the
        // current folder, as for any command (the version reader, which takes
        // the kit's own values, would read it as no file). Never blank, which
        // would read the running program's own version.
        std::string arquivo = argv[i];
        if (!arquivo.empty() && !orvek::platform::toNativePath(arquivo))
            arquivo = std::filesystem::absolute(arquivo).string();
        const std::string versao = arquivo.empty() ? std::string() : TVersionamentoSistema::VersaoEXE(arquivo);
        std::printf("%s\n", versao.c_str());
        if (versao.empty())
            codigo = 1;
    }
    return codigo;
}
