// TAtualizadorVersao::VerificaNovaAtualizacao and AbrirArquivoHelp: the help
// file of the program, opened only while a self-update's restart script lies
// in the program's folder.
#include "updater/atualizador_versao.h"

#include <filesystem>

#include "updater/abridor_ajuda.h"

namespace {

namespace fs = std::filesystem;

// The unit-wide flag of the two routines.
bool g_NovaAtualizacao = false;

fs::path PastaPrograma()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

} // namespace

void TAtualizadorVersao::VerificaNovaAtualizacao()
{
    std::error_code ec;
    g_NovaAtualizacao = fs::is_regular_file(PastaPrograma() / kScriptReinicio, ec);
}

void TAtualizadorVersao::AbrirArquivoHelp(const std::string& NomeArquivo, int NumeroPagina)
{
    if (!g_NovaAtualizacao || NomeArquivo.empty() || !AbridorAjuda())
        return;
    // The name is joined as text, as the program folder + name was: a name
    // that starts with a slash stays inside the folder. Windows-form
    // separators become native ones.
    std::string nome = NomeArquivo;
    for (char& c : nome)
        if (c == '\\')
            c = '/';
    const fs::path arquivo = PastaPrograma().string() + "/" + nome;
    std::error_code ec;
    if (!fs::is_regular_file(arquivo, ec))
        return;
    try {
        (void)AbridorAjuda()(arquivo, FragmentoPaginaAjuda(arquivo, NumeroPagina));
    } catch (...) {
        // Help that cannot be shown is no error of the program.
    }
}
