// Test fixture: a Transmissoes.db file in a private ORVEK_ROOT, built with SQL
// at the older schema versions the fiscal library has shipped, with a
// connection on it and small readers for what the tests check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/database_connection.h"
#include "platform/database_value.h"
#include "testing/scoped_orvek_root.h"

namespace transmissoes_fixture {

// Emails as the fiscal library created it up to version 15 (12 columns).
inline constexpr const char* kEmails12 =
    "CREATE TABLE Emails(guid varchar(40) PRIMARY KEY UNIQUE NOT NULL, data DATETIME, "
    "usuario_smtp VARCHAR(60) NOT NULL, host_smtp VARCHAR(60) NOT NULL, senha VARCHAR(100) NOT NULL, "
    "ssl BOOLEAN, tls BOOLEAN, auto_seguro BOOLEAN, porta INTEGER, EmailEnvio VARCHAR(200), NomeEnvio VARCHAR(60), "
    "EmailResposta VARCHAR(200));";

class BancoTransmissoes {
public:
    static constexpr const char* kArquivo = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\BD\\Transmissoes.db";

    BancoTransmissoes()
    {
        std::filesystem::create_directories(arquivo().parent_path());
        for (auto* c : {&con, &servico}) {
            c->params().set("DriverID", "SQLite");
            c->params().set("Database", kArquivo);
        }
    }

    std::filesystem::path arquivo() const { return root.native(kArquivo); }

    // Runs SQL on a connection of its own, closed afterwards, as the fiscal
    // library would between two passes.
    void sql(const std::string& pSql)
    {
        con.executeScript(pSql);
        con.disconnect();
    }
    orvek::platform::ResultSet consulta(const std::string& pSql)
    {
        auto r = con.execute(pSql);
        con.disconnect();
        return r;
    }
    std::string texto(const std::string& pSql)
    {
        auto r = consulta(pSql);
        return r.rows.empty() ? "<nenhuma linha>" : orvek::platform::valueAsString(r.rows.at(0).at(0));
    }
    int64_t numero(const std::string& pSql)
    {
        auto r = consulta(pSql);
        return r.rows.empty() ? -1 : orvek::platform::valueAsInt64(r.rows.at(0).at(0));
    }
    int64_t versao() { return numero("SELECT versao FROM VersaoBD"); }
    std::vector<std::string> colunas(const std::string& pTabela)
    {
        std::vector<std::string> out;
        for (const auto& linha : consulta("SELECT name FROM pragma_table_info('" + pTabela + "')").rows)
            out.push_back(orvek::platform::valueAsString(linha.at(0)));
        return out;
    }
    std::vector<std::string> tabelas()
    {
        std::vector<std::string> out;
        for (const auto& linha :
             consulta("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")
                 .rows)
            out.push_back(orvek::platform::valueAsString(linha.at(0)));
        return out;
    }

    // Version 10: Notas in its 18-column form and Emails with its first
    // twelve columns, no child tables yet.
    void versao10()
    {
        sql(std::string("CREATE TABLE VersaoBD (versao INTEGER); INSERT INTO VersaoBD VALUES (10);") +
            "CREATE TABLE Notas (data_operacao datetime, cstat Integer, xmotivo VARCHAR(70), chave VARCHAR(44) NOT "
            "NULL, tpEmis INTEGER, tpAmb INTEGER, serie_certificado VARCHAR(100), csc_token VARCHAR(40), id_token "
            "VARCHAR(20), versao_qrcode INTEGER, copia_xml VARCHAR(255), copia_xml_orig VARCHAR(255), obs "
            "VARCHAR(200), estacao VARCHAR(50), userwindows VARCHAR(20), ip_estacao VARCHAR(15), xml BLOB, xml_orig "
            "BLOB);" +
            kEmails12);
    }
    // Version 18: as 10, then the child tables, SituacaoEnvio, SyncBD and
    // Assunto, and two Notas rows.
    void versao18()
    {
        versao10();
        sql("UPDATE VersaoBD SET versao = 18;"
            "CREATE TABLE Emails_Destinos(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, guid_email varchar(40) "
            "NOT NULL, email_destino VARCHAR(200));"
            "CREATE TABLE Emails_Anexos(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, guid_email varchar(40) "
            "NOT NULL, email_anexo VARCHAR(255));"
            "CREATE TABLE Emails_Body(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, guid_email varchar(40) NOT "
            "NULL, body TEXT);"
            "CREATE TABLE Emails_Copia(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, guid_email varchar(40) "
            "NOT NULL, email_copia VARCHAR(200));"
            "ALTER TABLE Emails ADD COLUMN SituacaoEnvio VARCHAR(1) DEFAULT 'G' NOT NULL;"
            "ALTER TABLE Emails ADD COLUMN SyncBD BOOLEAN DEFAULT 0 NOT NULL;"
            "ALTER TABLE Emails ADD COLUMN Assunto VARCHAR(100);"
            "INSERT INTO Notas (chave, tpEmis, tpAmb, cstat, xmotivo, obs, xml, data_operacao, ip_estacao) VALUES "
            "('35240101234567000189650010000000011000000011', 1, 2, 100, 'Autorizado o uso', 'primeira', "
            "X'3C6E6665', '2024-01-02 10:11:12', '10.0.0.1'),"
            "('35240101234567000189650010000000021000000021', 9, 1, 204, 'Duplicidade', NULL, NULL, NULL, NULL);");
    }

    orvek::testing::ScopedOrvekRoot root;
    orvek::platform::DatabaseConnection con;     // the test's own
    orvek::platform::DatabaseConnection servico; // the one the code under test is given
};

} // namespace transmissoes_fixture
