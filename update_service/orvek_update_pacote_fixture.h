// Test fixture of the package stage: a private ORVEK_ROOT, the API test double
// on loopback, the settings singleton pointed at a real database (the SQLite
// Config.db, or a PostgreSQL database of its own) with the kit's tables, and
// helpers that build packages and read rows and folders back.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/dm_dados.h"
#include "foundation/manipular_arquivos.h"
#include "foundation/maquina_util.h"
#include "foundation/orvek_update_config.h"
#include "platform/database_connection.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_pg_database.h"
#include "testing/test_files.h"
#include "update_service/orvek_update_pacote.h"

class OrvekUpdatePacoteFixture : public ::testing::Test {
protected:
    static constexpr const char* kCNPJ = "12345678000195";
    static constexpr const char* kPastaAtualiza = "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\";
    static constexpr const char* kDestino = "C:\\ORVEK\\TABELAS\\";
    static constexpr const char* kPastaPDV = "C:\\LOJA\\PDV\\";

    void SetUp() override { Preparar(false); }
    void TearDown() override
    {
        TOrvek_UpdateConfig::ReleaseInstance();
        if (con)
            con->disconnect();
    }

    // Points the settings at the database of the chosen engine, tables created.
    void Preparar(bool pPostgres)
    {
        api.configure(root);
        TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
        config.SetPastaAtualiza(kPastaAtualiza);
        config.SetPathPDV(kPastaPDV);
        config.SetOrigem(0);
        ASSERT_TRUE(config.SetCNPJ(kCNPJ));
        if (pPostgres) {
            pg = std::make_unique<orvek::testing::ScopedPgDatabase>();
            ASSERT_TRUE(pg->ok()) << pg->error();
            conPG = std::make_unique<orvek::platform::DatabaseConnection>();
            conPG->params() = pg->params();
            for (const char* t : {"orvekupdate_pacote", "orvekupdate_atualizacao"})
                conPG->executeScript(TDMDados::SqlCriarTabela(t, false));
            con = conPG.get();
        } else {
            dm.FServidorIni = TDMDados::kSQLite;
            ASSERT_EQ(dm.Conectar(), "");
            con = &dm.FDConx;
        }
        config.SetCon(con);
        config.SetSqlPacote(dm.FSqlPacote);
        config.SetSqlAtualizacao(dm.FSqlAtualizacao);
    }

    // A package of the API in the wire form.
    static nlohmann::json Pacote(int pId, int pVersao, const std::string& pDescricao, const std::string& pUrl)
    {
        return {{"id", pId},           {"versao", pVersao},           {"descricao", pDescricao},
                {"ativo", true},       {"caminho", kDestino},         {"url", pUrl},
                {"nr_arquivo", 1},     {"arq_versao", "versao.ini"}, {"arq_executar", ""},
                {"criar", true}};
    }
    void Pacotes(const std::vector<nlohmann::json>& pLista)
    {
        auto cenario = orvek::testing::ApiScenario::exampleDeploy();
        cenario.pacotes = pLista;
        api.setScenario(cenario);
    }
    // Serves pConteudo where a relative url is fetched.
    void Servir(const std::string& pUrl, const std::string& pConteudo)
    {
        api.serveFile("OrvekUpdate/Pacotes/" + pUrl, pConteudo);
    }

    // A ZIP of the entries (name -> contents), names as given.
    static std::string Zip(const nlohmann::json& pEntradas) { return orvek::testing::zipOf(pEntradas); }
    // A ZIP with the executable script "instalar.sh", which writes "executou"
    // into its working folder, and one data file.
    std::string ZipComPrograma() const
    {
        root.writeFile("C:\\montagem\\instalar.sh", "#!/bin/sh\necho rodou > executou\n");
        ::chmod(root.native("C:\\montagem\\instalar.sh").c_str(), 0755);
        root.writeFile("C:\\montagem\\tabela.txt", "tabela nova");
        const std::string zip = root.native("C:\\montagem\\p.zip").string();
        TManipularArquivos::CompactarArquivo(
            {root.native("C:\\montagem\\instalar.sh").string(), root.native("C:\\montagem\\tabela.txt").string()},
            zip);
        return orvek::testing::readFile(zip);
    }

    // One run of the stage; its error lines.
    std::vector<std::string> Rodar() { return TOrvek_UpdatePacote::ExecutarEtapa(); }

    // Rows of a query, every value as text ("<null>" for NULL).
    std::vector<std::vector<std::string>> Linhas(const std::string& pSql) const
    {
        std::vector<std::vector<std::string>> saida;
        for (const auto& linha : con->execute(pSql).rows) {
            std::vector<std::string> textos;
            for (const auto& v : linha)
                textos.push_back(orvek::platform::isNull(v) ? "<null>" : orvek::platform::valueAsString(v));
            saida.push_back(textos);
        }
        return saida;
    }
    size_t Instalacoes() const { return Linhas("SELECT id FROM orvekupdate_atualizacao").size(); }

    // Every file below a Windows-form folder: relative name -> contents. The
    // empty "<x>.ini.lock" that each INI write leaves beside its file is left out.
    std::map<std::string, std::string> Arquivos(const std::string& pPasta) const
    {
        auto arquivos = orvek::testing::filesBelow(root.native(pPasta));
        std::erase_if(arquivos, [](const auto& a) {
            return a.first.size() > 9 && a.first.compare(a.first.size() - 9, 9, ".ini.lock") == 0 && a.second.empty();
        });
        return arquivos;
    }
    bool TrabalhoVazio() const
    {
        const auto pasta = root.native(TManipularArquivos::GetPastaTemp() + "Orvek_Update\\");
        return !std::filesystem::exists(pasta) || std::filesystem::is_empty(pasta);
    }
    size_t Downloads() const
    {
        size_t n = 0;
        for (const auto& r : api.requests())
            if (r.path.rfind("/ftp/", 0) == 0)
                ++n;
        return n;
    }
    // Waits (bounded) for a file the started program writes.
    bool Aguardar(const std::string& pArquivo) const
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(root.native(pArquivo)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::filesystem::exists(root.native(pArquivo));
    }

    orvek::testing::ScopedOrvekRoot root;
    orvek::testing::ApiTestDouble api;
    TDMDados dm;
    std::unique_ptr<orvek::testing::ScopedPgDatabase> pg;
    std::unique_ptr<orvek::platform::DatabaseConnection> conPG;
    orvek::platform::DatabaseConnection* con = nullptr;
};
