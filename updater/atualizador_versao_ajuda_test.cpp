// Tests of the help file routines: the flag from Atualiza.bat in the program's
// folder, and the file opened through a recording opener.
#include "updater/atualizador_versao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "updater/abridor_ajuda.h"

namespace {

namespace fs = std::filesystem;

// The program's folder is the test program's own: the files put there are
// removed again, whatever the test's outcome.
class ArquivosDoPrograma {
public:
    // Walks the list backwards because Criar records a new folder before the file inside it, and
    // fs::remove takes a folder only when it is empty. The error_code form does not throw on a
    // failed removal, which matters in a destructor.
    ~ArquivosDoPrograma()
    {
        for (auto p = m_criados.rbegin(); p != m_criados.rend(); ++p) {
            std::error_code ec;
            fs::remove(*p, ec);   // a file, then the folder made for it when empty
        }
    }
    // create_directories returns true only when it really made the folder, so a folder that was
    // there before the test is not recorded and stays. Returns the full path, ready to compare
    // with what the opener got.
    fs::path Criar(const std::string& pNome)
    {
        const fs::path pasta = fs::read_symlink("/proc/self/exe").parent_path();
        const fs::path p = pasta / pNome;
        if (p.parent_path() != pasta && fs::create_directories(p.parent_path()))
            m_criados.push_back(p.parent_path());
        std::ofstream(p) << "ajuda";
        m_criados.push_back(p);
        return p;
    }
    // The path stays in m_criados; the destructor's second fs::remove then finds nothing, which is
    // no error.
    void Apagar(const fs::path& pArquivo) { fs::remove(pArquivo); }

private:
    std::vector<fs::path> m_criados;
};

class AtualizadorVersaoAjudaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder captures this, so TearDown has to put the previous opener back before the
        // fixture is destroyed.
        m_anterior = DefinirAbridorAjuda([this](const fs::path& pArquivo, const std::string& pFragmento) {
            abertos.emplace_back(pArquivo, pFragmento);
            return true;
        });
    }
    void TearDown() override { DefinirAbridorAjuda(std::move(m_anterior)); }

    std::vector<std::pair<fs::path, std::string>> abertos;
    ArquivosDoPrograma arquivos;

private:
    TAbridorAjuda m_anterior;
};

TEST_F(AtualizadorVersaoAjudaTest, OpensOnlyWhileTheRestartScriptLiesInTheProgramsFolder)
{
    const fs::path manual = arquivos.Criar("Manual_Ajuda_Teste.pdf");
    // The flag is one variable for the whole process, so the test sets it from the folder's state
    // instead of relying on its initial value.
    TAtualizadorVersao::VerificaNovaAtualizacao();
    TAtualizadorVersao::AbrirArquivoHelp("Manual_Ajuda_Teste.pdf", 3);
    EXPECT_TRUE(abertos.empty()) << "no Atualiza.bat";

    // The flag is taken when VerificaNovaAtualizacao runs, not at each open.
    const fs::path script = arquivos.Criar("Atualiza.bat");
    // The script now exists, yet the flag still holds false from the earlier check, so nothing may
    // open.
    TAtualizadorVersao::AbrirArquivoHelp("Manual_Ajuda_Teste.pdf", 3);
    EXPECT_TRUE(abertos.empty());
    TAtualizadorVersao::VerificaNovaAtualizacao();
    TAtualizadorVersao::AbrirArquivoHelp("Manual_Ajuda_Teste.pdf", 3);
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(abertos[0], std::make_pair(manual, std::string("page=3")));

    const fs::path sub = arquivos.Criar("ajuda_teste/Indice.html");
    struct Caso {
        const char* nome;
        const char* arquivo;
        int pagina;
        // Empty means that the opener must not be called at all.
        std::vector<std::pair<fs::path, std::string>> aberto;
    } casos[] = {
        {"a Windows-form sub-folder, a kind without pages", "ajuda_teste\\Indice.html", 7, {{sub, ""}}},
        {"page 0 names no page", "Manual_Ajuda_Teste.pdf", 0, {{manual, ""}}},
        {"a file that is not there", "Outro_Manual_Teste.pdf", 1, {}},
        {"a folder is no file", "ajuda_teste", 1, {}},
        {"no name", "", 1, {}},
    };
    // The flag stays true through this loop, so a row that opens nothing is refused for its name
    // or its file, not for the flag.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        abertos.clear();
        TAtualizadorVersao::AbrirArquivoHelp(caso.arquivo, caso.pagina);
        EXPECT_EQ(abertos, caso.aberto);
    }

    // Removing the script is not enough: the next VerificaNovaAtualizacao has to read the folder
    // again to clear the flag.
    arquivos.Apagar(script);
    TAtualizadorVersao::VerificaNovaAtualizacao();
    abertos.clear();
    TAtualizadorVersao::AbrirArquivoHelp("Manual_Ajuda_Teste.pdf", 3);
    EXPECT_TRUE(abertos.empty()) << "the script is gone";
}

TEST(AbridorAjudaTest, OnlyAPdfTakesAPage)
{
    // These paths need not exist, as the fragment depends on the name and the page. "/k/pdf" is a
    // file name without an extension, so it takes no page; 0 and -4 give none even for a PDF.
    struct Caso {
        const char* arquivo;
        int pagina;
        const char* fragmento;
    } casos[] = {
        {"/k/Manual.pdf", 12, "page=12"}, {"/k/MANUAL.PDF", 1, "page=1"}, {"/k/Manual.pdf", 0, ""},
        {"/k/Manual.pdf", -4, ""},       {"/k/Ajuda.chm", 12, ""},        {"/k/Ajuda.html", 12, ""},
        {"/k/pdf", 12, ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        EXPECT_EQ(FragmentoPaginaAjuda(caso.arquivo, caso.pagina), caso.fragmento);
    }
}

} // namespace
