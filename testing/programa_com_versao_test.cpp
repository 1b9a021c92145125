// Tests of programaComVersao and of the scenario's versioned program entries.
#include "testing/programa_com_versao.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <stdexcept>

#include "foundation/versionamento_sistema.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"

namespace {

using orvek::testing::programaComVersao;

// The contents of one entry of a ZIP held in memory ("" when it is missing).
std::string entrada(const std::string& pZip, const char* pNome)
{
    // The handle opened here reads straight from pZip's bytes: the 0 passed to
    // zip_source_buffer_create leaves the buffer with the caller, so pZip has to outlive arquivo.
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(pZip.data(), pZip.size(), 0, &erro);
    zip_t* arquivo = fonte ? zip_open_from_source(fonte, ZIP_RDONLY, &erro) : nullptr;
    zip_error_fini(&erro);
    if (!arquivo) {
        // A failed zip_open_from_source leaves the source with the caller, while a successful one
        // hands it to the archive, so it is freed only on this path.
        zip_source_free(fonte);
        return "";
    }
    std::string dados;
    zip_stat_t st;
    if (zip_stat(arquivo, pNome, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(arquivo, pNome, 0)) {
            dados.resize(st.size);
            // A short or failed read gives "", the same answer as a missing entry, so half an
            // entry is never compared.
            if (zip_fread(f, dados.data(), st.size) != static_cast<zip_int64_t>(st.size))
                dados.clear();
            zip_fclose(f);
        }
    }
    // zip_discard closes the archive without writing and also releases the source.
    zip_discard(arquivo);
    return dados;
}

TEST(ProgramaComVersao, TheVersionReaderSeesItsNameAndVersion)
{
    orvek::testing::ScopedOrvekRoot root;
    root.writeFile("C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\PDV.exe", programaComVersao("PDV", "3.1.0.0"));
    const std::string programa = "C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\PDV.exe";
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(programa), "3.1.0.0");
    const auto linhas = TVersionamentoSistema::GetVersao(programa);
    // ASSERT stops the test here, so the indexing below cannot run past a shorter list.
    ASSERT_GE(linhas.size(), 4u);
    EXPECT_EQ(linhas[0], "PDV");
    EXPECT_EQ(linhas[1], "3.1.0.0");
}

TEST(ProgramaComVersao, RefusesAVersionThatIsNotFourNumbers)
{
    // In order: no number, three numbers, a last number one above the limit of 65535, and a part
    // that is not a number.
    for (const char* versao : {"", "3.1.0", "3.1.0.65536", "3.1.0.x"}) {
        SCOPED_TRACE(versao);
        EXPECT_THROW(programaComVersao("PDV", versao), std::runtime_error);
    }
}

TEST(ScenarioZip, AVersionEntryBecomesAProgramOfThatVersion)
{
    const auto zip = orvek::testing::ApiScenario::zip(
        {{"PDV.exe", {{"versao", "3.1.0.0"}}}, {"LEIAME.txt", "texto"}});
    // Whole files are compared, so programaComVersao has to give the same bytes for the same
    // arguments; the name "PDV" is the entry's name without ".exe".
    EXPECT_EQ(entrada(zip, "PDV.exe"), programaComVersao("PDV", "3.1.0.0"));
    EXPECT_EQ(entrada(zip, "LEIAME.txt"), "texto");
}

TEST(ScenarioZip, ABadVersionEntryIsRefusedNamingTheEntry)
{
    const nlohmann::json cenario = {
        {"arquivos", {{"pdv/PDV.zip", {{"zip", {{"PDV.exe", {{"versao", "3.1"}}}}}}}}}};
    try {
        orvek::testing::ApiScenario::fromJson(cenario, ".");
        FAIL() << "the scenario was accepted";
    } catch (const std::runtime_error& e) {
        // The message has to hold the path of keys joined by dots: "arquivos", "pdv/PDV.zip",
        // "zip", then "PDV.exe".
        EXPECT_NE(std::string(e.what()).find("arquivos.pdv/PDV.zip.zip.PDV.exe"), std::string::npos) << e.what();
    }
    // The version is well formed here; what differs is the key, "programa" in place of "versao".
    const nlohmann::json outro = {{"arquivos", {{"a.zip", {{"zip", {{"a.exe", {{"programa", "1.0.0.0"}}}}}}}}}};
    EXPECT_THROW(orvek::testing::ApiScenario::fromJson(outro, "."), std::runtime_error);
}

} // namespace
