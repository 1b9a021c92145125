// Test fixture: a Transmissoes.db file in a private ORVEK_ROOT, built with SQL
// at the older schema versions the fiscal library has shipped, with a
// connection on it and small readers for what the tests check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fiscal_mail_service/esquema_transmissoes.h"
#include "foundation/orvek_util_criptografia.h"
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

// One queued e-mail as the fiscal library writes it; the password is given in
// the clear and stored scrambled.
struct EmailFila {
    // The guid is the primary key of Emails, so a second e-mail in the same database needs a guid
    // of its own.
    std::string guid = "{A1}";
    std::string data = "2024-06-01 10:00:00";
    std::string usuario = "envio@orvek.test";
    std::string host = "127.0.0.1";
    // inserir passes this through Criptografia; an empty password is stored empty, without
    // scrambling.
    std::string senha = "segredo";
    int64_t porta = 0;
    bool ssl = false, tls = false;
    std::string envio = "envio@orvek.test";
    std::string nome = "Loja Fiscal";
    std::string resposta{};
    std::string assunto = "NF-e 123";
    std::string situacao = "G";
    int64_t tentativas = 0;
    // Set to true here although versao18 gives the column a default of 0; inserir names the
    // column, so the table's default never applies to these rows.
    bool syncBD = true;
    // Each entry of this list and of the three below becomes one child row. An e-mail left at its
    // defaults gets one recipient, one body row, no copies and no attachments.
    std::vector<std::string> destinos = {"cliente@orvek.test"};
    std::vector<std::string> corpo = {"<p>Segue a sua nota.</p>"};
    std::vector<std::string> copias{};
    std::vector<std::string> anexos{};
};

// Owns the private root and two connections to the same database file. A test calls one of the
// versao methods to build the schema, may add rows with inserir, hands servico to the code under
// test and then checks the result through the readers, which use con.
class BancoTransmissoes {
public:
    static constexpr const char* kArquivo = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\BD\\Transmissoes.db";

    BancoTransmissoes()
    {
        // SQLite can create a missing database file but not its folder. The filesystem call needs
        // the native path, while the connections below are given the Windows form.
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
        // The script connects con by itself; nothing here opens it beforehand, and a later call
        // can use it again after the disconnect.
        con.executeScript(pSql);
        con.disconnect();
    }
    orvek::platform::ResultSet consulta(const std::string& pSql)
    {
        // The result is held in r, so its rows can still be read once the connection is closed.
        auto r = con.execute(pSql);
        con.disconnect();
        return r;
    }
    std::string texto(const std::string& pSql)
    {
        auto r = consulta(pSql);
        // The marker text keeps a query without rows apart from one that returned an empty string.
        return r.rows.empty() ? "<nenhuma linha>" : orvek::platform::valueAsString(r.rows.at(0).at(0));
    }
    int64_t numero(const std::string& pSql)
    {
        auto r = consulta(pSql);
        // -1 stands for no row, because 0 is a real answer: ValidarBancoDLL starts a new VersaoBD
        // at version 0.
        return r.rows.empty() ? -1 : orvek::platform::valueAsInt64(r.rows.at(0).at(0));
    }
    int64_t versao() { return numero("SELECT versao FROM VersaoBD"); }
    std::vector<std::string> colunas(const std::string& pTabela)
    {
        std::vector<std::string> out;
        // The table name is joined into the SQL text, so it must be a plain name without quotes.
        // An unknown table yields an empty list, not an error. The loop keeps the temporary result
        // alive because rows is a member of it.
        for (const auto& linha : consulta("SELECT name FROM pragma_table_info('" + pTabela + "')").rows)
            out.push_back(orvek::platform::valueAsString(linha.at(0)));
        return out;
    }
    std::vector<std::string> tabelas()
    {
        std::vector<std::string> out;
        // The filter drops SQLite's own tables, such as the sqlite_sequence that appears with the
        // first AUTOINCREMENT column. The ORDER BY lets a test compare the list directly.
        for (const auto& linha :
             consulta("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")
                 .rows)
            out.push_back(orvek::platform::valueAsString(linha.at(0)));
        return out;
    }

    // Version 23: every table in its current form.
    void versao23()
    {
        using namespace EsquemaTransmissoes;
        // These scripts leave con open; the sql call after the loop is what closes it. The
        // constants are the ones ValidarBancoDLL uses, so the tables match what its FormaAtual
        // compares against.
        for (const char* t : {kCriarVersaoBD, kCriarNotas19, kCriarEmails, kCriarEmailsDestinos, kCriarEmailsAnexos,
                              kCriarEmailsBody, kCriarEmailsCopia})
            con.executeScript(t);
        sql("INSERT INTO VersaoBD VALUES (23)");
    }

    // Needs SituacaoEnvio, SyncBD, Assunto and Tentativas in Emails. versao23 is meant to supply
    // them; a database fresh from versao10 or versao18 has no Tentativas and refuses the insert.
    void inserir(const EmailFila& e)
    {
        using orvek::platform::DbValue;
        // Inside this method the lambda hides the member function texto, which runs a query
        // instead.
        auto texto = [](const std::string& v) { return DbValue(v); };
        // auto_seguro is fixed at 1, as EmailFila has no field for it.
        con.execute("INSERT INTO Emails (guid, data, usuario_smtp, host_smtp, senha, ssl, tls, auto_seguro, porta, "
                    "EmailEnvio, NomeEnvio, EmailResposta, SituacaoEnvio, SyncBD, Assunto, Tentativas) VALUES (:guid, "
                    ":data, :usuario, :host, :senha, :ssl, :tls, 1, :porta, :envio, :nome, :resposta, :situacao, "
                    ":sync, :assunto, :tentativas)",
                    {{"guid", texto(e.guid)},
                     {"data", texto(e.data)},
                     {"usuario", texto(e.usuario)},
                     {"host", texto(e.host)},
                     {"senha", texto(e.senha.empty() ? "" : TOrvekUtil::Criptografia("C", e.senha))},
                     {"ssl", DbValue(int64_t{e.ssl})},
                     {"tls", DbValue(int64_t{e.tls})},
                     {"porta", DbValue(e.porta)},
                     {"envio", texto(e.envio)},
                     {"nome", texto(e.nome)},
                     {"resposta", texto(e.resposta)},
                     {"situacao", texto(e.situacao)},
                     {"sync", DbValue(int64_t{e.syncBD})},
                     {"assunto", texto(e.assunto)},
                     {"tentativas", DbValue(e.tentativas)}});
        // valores refers to the vectors of e without copying them, which holds because the array
        // does not outlive the call.
        const struct {
            const char* tabela;
            const char* coluna;
            const std::vector<std::string>& valores;
        } filhos[] = {{"Emails_Destinos", "email_destino", e.destinos},
                      {"Emails_Body", "body", e.corpo},
                      {"Emails_Copia", "email_copia", e.copias},
                      {"Emails_Anexos", "email_anexo", e.anexos}};
        // Table and column names come from the fixed array above and are joined into the SQL,
        // since names cannot be bound; the guid and the value are bound, so quotes or markup in a
        // body need no escaping.
        for (const auto& f : filhos)
            for (const std::string& v : f.valores)
                con.execute(std::string("INSERT INTO ") + f.tabela + " (guid_email, " + f.coluna + ") VALUES (:g, :v)",
                            {{"g", texto(e.guid)}, {"v", texto(v)}});
        con.disconnect();
    }
    // SituacaoEnvio, SyncBD and Tentativas of the row, as "G/1/0".
    std::string estado(const std::string& pGuid)
    {
        // The row must exist before its state means anything: an unknown guid gives the marker
        // text and not an empty string.
        auto r = con.execute("SELECT SituacaoEnvio || '/' || SyncBD || '/' || Tentativas FROM Emails WHERE guid = :g",
                             {{"g", orvek::platform::DbValue(pGuid)}});
        con.disconnect();
        return r.rows.empty() ? "<nenhuma linha>" : orvek::platform::valueAsString(r.rows.at(0).at(0));
    }

    // Version 10: Notas in its 18-column form and Emails with its first
    // twelve columns, no child tables yet.
    void versao10()
    {
        // From this state ValidarBancoDLL finds Emails present and skips step 11, creates the four
        // child tables in steps 12 to 15, and then adds the missing Emails columns. The CREATE
        // statements have no IF NOT EXISTS, so a second build on the same database fails.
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
        // Calls versao10 itself, so a test must not call both.
        versao10();
        // UPDATE keeps VersaoBD at its single row, where a second INSERT would leave two versions.
        // Notas still lacks ID_REQUISICAO, which is what makes ValidarBancoDLL rebuild it at step
        // 19; the second row, with its NULL columns, shows whether that copy keeps empty values.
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

    // Declared first, so it exists before the constructor body uses it and is destroyed only after
    // both connections.
    orvek::testing::ScopedOrvekRoot root;
    orvek::platform::DatabaseConnection con;     // the test's own
    orvek::platform::DatabaseConnection servico; // the one the code under test is given
};

} // namespace transmissoes_fixture
