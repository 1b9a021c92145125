// Fixture of the end-to-end cycle tests: the real service object and stage
// wiring on a SQLite Config.db, a point-of-sale folder holding a real
// executable, one package and the API double; cycles run at a chosen moment.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/gerador_recurso_versao.h"
#include "foundation/manipular_arquivos.h"
#include "foundation/orvek_update_config.h"
#include "foundation/recurso_versao_fixture.h"
#include "platform/database_connection.h"
#include "platform/database_value.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "testing/api_test_double.h"
#include "testing/fake_loop_clock.h"
#include "testing/scoped_orvek_root.h"
#include "update_service/ciclo_atualizacao_kit.h"
#include "update_service/orvek_sistemas_update_service.h"

namespace e2e {

namespace fs = std::filesystem;
using nlohmann::json;
using orvek::testing::readFile;
using orvek::testing::ScriptedResponse;
using Tabela = std::vector<std::vector<std::string>>;

constexpr const char* kCNPJ = "12345678000195";
// Keep the final backslash: SetUp appends "DATA\PDV.INI" straight to it.
constexpr const char* kPastaPDV = "C:\\SISTEMAS\\PDVORVEK\\";
constexpr const char* kProgramas = "C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\";
constexpr const char* kExePDV = "C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\PDV.exe";
// Must stay equal to the RETAGUARDA_PATH written in SetUp plus "UPDATEPACK\".
constexpr const char* kPastaAtualiza = "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\";
constexpr const char* kDestino = "C:\\ORVEK\\TABELAS\\";
// The package scripts append to the relative name "executou", so the text lands here only when
// they run with kDestino as their working folder.
constexpr const char* kExecutou = "C:\\ORVEK\\TABELAS\\executou";
// Midnight of 21 December 2026. Tests add fractions of a day, so kDia + 8.0 / 24 is 08:00.
const orvek::platform::DateTime kDia = *orvek::platform::encodeDateTime({2026, 12, 21});

class CicloE2EFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings object is a singleton; releasing it keeps values of an earlier test from
        // reaching this one, and has to come before GetInstance below.
        TOrvek_UpdateConfig::ReleaseInstance();
        api.configure(root);
        // The point of sale: its DATA\PDV.INI names the back-office server
        // folder (whose UPDATEPACK\ is the shared package folder) and its
        // program is a real executable of version 3.0.0.1.
        root.writeFile(std::string(kPastaPDV) + "DATA\\PDV.INI",
                       "[GERAL]\r\nRETAGUARDA_PATH=C:\\REZ7\\VELTRA\\SERVER\\\r\n");
        // Kept in a member so a test can compare the installed program with the one it started
        // from. The check stops the test when the executable could not be read.
        original = readFile(ORVEK_UPDATE_SERVICE_EXE);
        ASSERT_FALSE(original.empty());
        root.writeFile(kExePDV, original);

        TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
        config.SetBanco(1);
        config.SetOrigem(0);
        config.SetPathPDV(kPastaPDV);
        ASSERT_TRUE(config.SetCNPJ(kCNPJ));
        // Has to follow the setters: it writes their values to the settings file, where Ini reads
        // them.
        ASSERT_TRUE(config.GravarIni());

        // A member, so a test can alter a field and offer the package again through Cenario. Its
        // url is relative: the file is served below under "OrvekUpdate/Pacotes/" plus this value.
        pacote = {{"id", 10},          {"versao", 2},           {"descricao", "Tabelas"},
                  {"ativo", true},     {"caminho", kDestino},   {"url", "tabelas/tabelas_2.zip"},
                  {"nr_arquivo", 1},   {"arq_versao", "versao.ini"}, {"arq_executar", "instalar.sh"},
                  {"criar", true}};
        // Each script writes its own word, so the content of "executou" tells which one ran and
        // how often.
        zipTabelas = Zip("tabelas", {{"instalar.sh", "#!/bin/sh\necho instalar >> executou\n", true},
                                     {"instalar2.sh", "#!/bin/sh\necho instalar2 >> executou\n", true},
                                     {"tabela.txt", "tabela nova", false}});
        TDadosRecursoVersao recurso;
        recurso.Nome = "PDV";
        // Must match the Versao offered in Cenario, so that the program inside the ZIP carries the
        // version the API announces.
        recurso.Versao = "3.1.0.0";
        auto versao = TGeradorRecursoVersao::Gerar(recurso);
        ASSERT_TRUE(versao);
        pdvNovo = orvek::testing::elfComBloco(*versao).bytes;
        // Comes before the two serveFile calls because setting a scenario drops the files served
        // so far. A test that calls Cenario again must also serve its files again.
        Cenario({pacote});
        // The same path as CaminhoFTP in the scenario; if they differ, the download does not find
        // the file.
        api.serveFile("pdv/PDV_310.zip", Zip("pdv", {{"PDV.exe", pdvNovo, true}}));
        api.serveFile("OrvekUpdate/Pacotes/tabelas/tabelas_2.zip", zipTabelas);

        // Last, so that the service starts with settings, scenario and files in place.
        ASSERT_TRUE(servico.ServiceStart());
    }
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    // The scenario with the point-of-sale version 3.1.0.0 and these packages;
    // it drops the files served so far.
    void Cenario(const std::vector<json>& pPacotes)
    {
        // Starts from the example deployment and replaces only the product versions and the
        // packages; the rest of the example stays.
        auto cenario = orvek::testing::ApiScenario::exampleDeploy();
        cenario.versoesProduto = json::array({{{"Id", 7}, {"Sistema", "PDVORVEK"}, {"Versao", "3.1.0.0"},
                                               {"CaminhoFTP", "pdv/PDV_310.zip"}, {"dt_inc", "2026-12-01T10:00:00"},
                                               {"usu_inc", 1}, {"usu_alt", 1}}});
        cenario.pacotes = pPacotes;
        api.setScenario(cenario);
    }

    struct Entrada {
        std::string nome, conteudo;
        bool executavel;
    };
    // A ZIP of real files (so an entry keeps its exec bit).
    std::string Zip(const std::string& pNome, const std::vector<Entrada>& pEntradas) const
    {
        // Each name gets its own assembly folder, so the files of "pdv" and "tabelas" do not mix.
        const std::string pasta = "C:\\montagem\\" + pNome + "\\";
        std::vector<std::string> arquivos;
        for (const Entrada& e : pEntradas) {
            const fs::path f = root.writeFile(pasta + e.nome, e.conteudo);
            // Set before compressing, because the archive takes the mode from the file on disk.
            if (e.executavel)
                ::chmod(f.c_str(), 0755);
            arquivos.push_back(f.string());
        }
        const std::string zip = root.native(pasta + pNome + ".zip").string();
        TManipularArquivos::CompactarArquivo(arquivos, zip);
        // Returns the bytes of the archive, not its path, ready for serveFile.
        return readFile(zip);
    }

    // One whole cycle at the given moment (the service's clock), as the
    // timer's tick runs it.
    void Ciclo(orvek::platform::DateTime pAgora)
    {
        // The service's clock reads this member, so it must be set before the handler runs.
        agora = pAgora;
        // Marks where the new text will begin: with 500 bytes before the cycle and 800 after it,
        // LogDoCiclo returns the last 300.
        logAntes = Logs().size();
        servico.Timer1Timer();
    }
    // Everything the application log holds, in file order.
    std::string Logs() const
    {
        std::vector<fs::path> arquivos;
        // The folder may not exist before the first entry, and the directory iterator would throw
        // on a missing path.
        const fs::path raiz = root.native(TOrvekSistemasUpdateService::kPastaLog);
        if (fs::exists(raiz))
            for (const auto& f : fs::recursive_directory_iterator(raiz))
                if (f.path().extension() == ".log")
                    arquivos.push_back(f.path());
        // Directory iteration has no fixed order. LogDoCiclo cuts by length, so it also relies on
        // new text coming after all older text in this path order.
        std::sort(arquivos.begin(), arquivos.end());
        std::string texto;
        for (const auto& a : arquivos)
            texto += readFile(a);
        return texto;
    }
    // What the last cycle logged.
    std::string LogDoCiclo() const { return Logs().substr(logAntes); }

    Tabela Linhas(const std::string& pSql) const
    {
        // Uses a connection of its own, so the database can be read after the cycle has closed the
        // service's connection.
        orvek::platform::DatabaseConnection con;
        con.params().set("DriverID", "SQLite");
        con.params().set("Database", TOrvekSistemasUpdateService::kConfigDb);
        Tabela saida;
        for (const auto& linha : con.execute(pSql).rows) {
            std::vector<std::string> textos;
            // Writes a database null as "<null>", so that it differs from an empty text in
            // comparisons.
            for (const auto& v : linha)
                textos.push_back(orvek::platform::isNull(v) ? "<null>" : orvek::platform::valueAsString(v));
            saida.push_back(textos);
        }
        return saida;
    }
    std::string Arquivo(const std::string& pArquivo) const { return readFile(root.native(pArquivo)); }
    // Counts across all requests the double holds, not just the last cycle; compare the values
    // before and after a cycle to get its share.
    size_t Downloads() const
    {
        size_t n = 0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (const auto& r : api.requests())
            n += r.path.rfind("/ftp/", 0) == 0 ? 1 : 0;
        return n;
    }
    std::string Ini(const char* pSecao, const char* pChave) const
    {
        // The default tells a missing key from one that is present but empty.
        return orvek::platform::iniReadString(root.native(TOrvek_UpdateConfig::kConfigIni), pSecao, pChave, "<ausente>");
    }
    // Nothing is left in the work folder (temporary folder + "Orvek_Update\").
    bool TrabalhoVazio() const
    {
        const auto pasta = root.native(TManipularArquivos::GetPastaTemp() + "Orvek_Update\\");
        // A missing folder counts as empty, and testing that first matters because is_empty throws
        // when the path does not exist.
        return !fs::exists(pasta) || fs::is_empty(pasta);
    }
    // The package's program runs detached: waits (bounded) for what it writes.
    std::string AguardarExecucoes(const std::string& pEsperado) const
    {
        // At most 200 waits of 50 ms, about 10 seconds. On a timeout the current content is
        // returned, so the caller's comparison shows what was actually written.
        for (int i = 0; i < 200 && Arquivo(kExecutou) != pEsperado; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Arquivo(kExecutou);
    }

    // Member order matters: the service refers to loop, kit and agora, so they are declared before
    // it and outlive it, and the root folder goes last.
    orvek::testing::ScopedOrvekRoot root;
    orvek::testing::ApiTestDouble api;
    orvek::platform::EventLoop loop{std::make_shared<orvek::testing::FakeLoopClock>()};
    orvek::platform::DateTime agora = kDia + 8.0 / 24;
    TCicloAtualizacaoKit kit;
    // Reads agora at each call, so assigning the member is enough to move the service's time.
    TOrvekSistemasUpdateService servico{loop, kit, [this] { return agora; }};
    json pacote;
    std::string zipTabelas, pdvNovo, original;
    size_t logAntes = 0;
};

} // namespace e2e
