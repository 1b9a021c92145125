// The real OrvekUpdateConfigurador.exe without a display that answers: one
// line on stderr and exit code 1, never Qt's abort.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;

TEST(ConfiguradorExeTest, WithoutADisplayItSaysSoInOneLineAndExitsOne)
{
    orvek::testing::ScopedOrvekRoot root;
    int numero = 5000 + ::getpid() % 900;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(numero)))
        ++numero;
    struct Caso {
        const char* nome;
        std::string ambiente;
        const char* motivo;
    } casos[] = {
        {"no display at all", "-u DISPLAY", "DISPLAY não definido"},
        {"a display nobody runs", "DISPLAY=:" + std::to_string(numero), "não responde"},
    };
    const fs::path erros = root.root() / "erros.txt";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string comando = "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY " + c.ambiente + " XDG_RUNTIME_DIR='" +
                                    root.root().string() + "' '" + ORVEK_CONFIGURADOR_EXE +
                                    "' > /dev/null 2> '" + erros.string() + "'";
        const int estado = std::system(comando.c_str());
        ASSERT_TRUE(WIFEXITED(estado)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(estado), 1);
        const std::string texto = orvek::testing::readFile(erros);
        EXPECT_EQ(texto.rfind("OrvekUpdateConfigurador: sem tela: ", 0), 0u) << texto;
        EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
        EXPECT_EQ(texto.find('\n'), texto.size() - 1) << "one line: " << texto;
    }
}

} // namespace
