// Model.ValidarSQLite: see validar_sqlite.h.
#include "fiscal_mail_service/validar_sqlite.h"

#include <exception>
#include <stdexcept>

#include "fiscal_mail_service/esquema_transmissoes.h"
#include "foundation/orvek_data_set.h"
#include "foundation/orvek_util_datas.h"
#include "platform/database_query.h"
#include "platform/date_time.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace {

using orvek::platform::DatabaseConnection;
using orvek::platform::DatabaseQuery;

// Brings a SQLite database up to schema version 23 in numbered steps. ValidarBancoDLL reads the
// stored version once, then runs the later steps in ascending order, looking at which tables and
// columns exist as it goes. Steps 19 and 21 to 23 rebuild a whole table by copying its rows into a
// new form. A failed rebuild goes to RegistrarFalha, after which GravarVersao keeps the stored
// version below that step, so a later pass tries again. Rebuild errors are added as text to
// FProcessamento; other errors leave ValidarBancoDLL as exceptions.
void Rodar(const std::string& pSql, DatabaseConnection& pConx) { TOrvekDataSet::RodarScript(pSql, pConx); }

std::vector<std::string> Colunas(DatabaseConnection& pConx, const std::string& pTabela)
{
    std::vector<std::string> colunas;
    for (const auto& linha : pConx.execute("SELECT name FROM pragma_table_info(:tabela)", {{"tabela", pTabela}}).rows)
        colunas.push_back(orvek::platform::valueAsString(linha.at(0)));
    return colunas;
}

// Ignores case as SQLite does for column names, so EMAILENVIO in an old table matches EmailEnvio
// in the new one.
bool Contem(const std::vector<std::string>& pNomes, const std::string& pNome)
{
    for (const std::string& n : pNomes)
        if (orvek::platform::equalsIgnoringCase(n, pNome))
            return true;
    return false;
}

// A column of the old table that the new form lacks would be lost: that
// raises, and the caller's transaction (if any) rolls back.
void RecusarPerda(const std::vector<std::string>& pVelhas, const std::vector<std::string>& pNovas,
                  const std::string& pTabela)
{
    for (const std::string& v : pVelhas)
        if (!Contem(pNovas, v))
            throw std::runtime_error("a tabela " + pTabela + " tem a coluna \"" + v +
                                     "\", que a nova estrutura não tem; nada foi alterado");
}

// The columns of the form pCriacao creates, read from a temporary table of
// that form, so the database file itself is not written.
std::vector<std::string> ColunasDaForma(DatabaseConnection& pConx, const std::string& pCriacao)
{
    constexpr const char* kForma = "orvek_forma_nova";
    TOrvekDataSet::RodarScript(std::string("DROP TABLE IF EXISTS temp.") + kForma, pConx);
    TOrvekDataSet::RodarScript(std::string("CREATE TEMP TABLE ") + kForma + " " + pCriacao.substr(pCriacao.find('(')),
                               pConx);
    std::vector<std::string> colunas;
    for (const auto& linha : pConx.execute(std::string("SELECT name FROM pragma_table_info('") + kForma +
                                           "', 'temp')").rows)
        colunas.push_back(orvek::platform::valueAsString(linha.at(0)));
    TOrvekDataSet::RodarScript(std::string("DROP TABLE temp.") + kForma, pConx);
    return colunas;
}

// True when pTabela was created by pCriacao itself (or renamed from a table
// that was): its stored text from the column list on is the same. Another
// text is an older form, even when the column names agree.
bool FormaAtual(DatabaseConnection& pConx, const std::string& pTabela, const std::string& pCriacao)
{
    const auto linhas =
        pConx.execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :t", {{"t", pTabela}}).rows;
    if (linhas.empty())
        return false;
    const std::string guardada = orvek::platform::valueAsString(linhas.at(0).at(0));
    const std::string criacao = orvek::platform::trimmed(pCriacao);
    const auto a = guardada.find('('), b = criacao.find('(');
    return a != std::string::npos && b != std::string::npos && guardada.substr(a) == criacao.substr(b);
}

// The columns to copy from pVelha into pNova, named as the new form names
// them, after RecusarPerda.
std::string ColunasDaCopia(DatabaseConnection& pConx, const std::string& pVelha, const std::string& pNova,
                           const std::string& pTabela)
{
    const std::vector<std::string> velhas = Colunas(pConx, pVelha);
    const std::vector<std::string> novas = Colunas(pConx, pNova);
    RecusarPerda(velhas, novas, pTabela);
    std::string lista;
    for (const std::string& n : novas)
        if (Contem(velhas, n))
            lista += (lista.empty() ? "" : ", ") + n;
    return lista;
}

// The search goes on after the inserted text, so a pPara that contains pDe, as "New_Emails"
// contains "Emails", is not replaced again. pDe must not be empty, because an empty text is found
// at every position and the loop would not end.
std::string Substituir(std::string pTexto, const std::string& pDe, const std::string& pPara)
{
    for (std::size_t i = pTexto.find(pDe); i != std::string::npos; i = pTexto.find(pDe, i + pPara.size()))
        pTexto.replace(i, pDe.size(), pPara);
    return pTexto;
}

} // namespace

TValidarSQLite::TValidarSQLite(TObterConexao pObterConexao) : FObterConexao(std::move(pObterConexao)) {}

// Keeps the lowest failed step, since that is the one that limits GravarVersao: after failures at
// 19 and 22 it holds 19.
void TValidarSQLite::RegistrarFalha(int pPasso)
{
    if (!FPrimeiraFalha || pPasso < *FPrimeiraFalha)
        FPrimeiraFalha = pPasso;
}

void TValidarSQLite::GravarVersao(DatabaseConnection& pConx, int pVersao, const char* pFim)
{
    // A step after a failed rebuild must not carry the version past it, or the
    // rebuild would never be tried again.
    if (FPrimeiraFalha && pVersao >= *FPrimeiraFalha)
        return;
    Rodar("update VersaoBD set versao = " + std::to_string(pVersao) + pFim, pConx);
}

bool TValidarSQLite::ValidarBancoDLL()
{
    using namespace EsquemaTransmissoes;
    FPrimeiraFalha.reset();
    DatabaseConnection& con = FObterConexao();
    std::unique_ptr<DatabaseQuery> qry;
    struct Fechar {
        DatabaseConnection& con;
        std::unique_ptr<DatabaseQuery>& qry;
        ~Fechar()
        {
            con.disconnect();
            qry.reset();
        }
    } fechar{con, qry};

    try {
        con.connect();
        TOrvekDataSet::CriarQry(qry, con, false);

        if (!TOrvekDataSet::ExisteTabela("VersaoBD", con)) {
            Rodar(kCriarVersaoBD, con);
            Rodar("INSERT INTO VersaoBD (versao) values (0)", con);
        }
        qry->setSql("select versao from versaoBD");
        qry->open();
        // Without a row no version write could ever land, and every step would
        // run again at every pass: the row is made here.
        if (qry->isEmpty())
            Rodar("INSERT INTO VersaoBD (versao) values (0)", con);
        const int64_t v = qry->isEmpty() ? 0 : qry->fieldByName("versao").asLargeInt();
        qry->close();

        auto semColuna = [&](const char* tabela, const char* coluna) {
            return !TOrvekDataSet::ExisteColuna(tabela, coluna, con);
        };

        if (!TOrvekDataSet::ExisteTabela("Notas", con)) {
            Rodar(kCriarNotas18, con);
            GravarVersao(con, 1);
        }
        const struct {
            int passo;
            const char* coluna;
            const char* tipo;
        } colunasNotas[] = {
            {3, "copia_xml_orig", "VARCHAR(255)"}, {4, "xml_orig", "BLOB"},         {5, "estacao", "VARCHAR(50)"},
            {6, "userwindows", "VARCHAR(20)"},     {7, "ip_estacao", "VARCHAR(15)"}, {8, "data_operacao", "datetime"},
            {9, "cstat", "integer"},               {10, "xmotivo", "varchar(70)"},
        };
        // NovaColuna adds a missing column and answers False, with no SQL, for one that exists.
        for (const auto& c : colunasNotas)
            if (v < c.passo && TOrvekDataSet::NovaColuna("Notas", c.coluna, c.tipo, con))
                GravarVersao(con, c.passo);

        const struct {
            int passo;
            const char* tabela;
            const char* criacao;
        } tabelas[] = {
            {11, "Emails", kCriarEmails},
            {12, "Emails_Destinos", kCriarEmailsDestinos},
            {13, "Emails_Anexos", kCriarEmailsAnexos},
            {14, "Emails_Body", kCriarEmailsBody},
            {15, "Emails_Copia", kCriarEmailsCopia},
        };
        for (const auto& t : tabelas)
            if (v < t.passo && !TOrvekDataSet::ExisteTabela(t.tabela, con)) {
                Rodar(t.criacao, con);
                GravarVersao(con, t.passo);
            }

        if (v < 16) {
            TOrvekDataSet::NovaColuna("Emails", "SituacaoEnvio", "VARCHAR(1) DEFAULT 'G' NOT NULL", con);
            GravarVersao(con, 16);
        }
        if (v < 17) {
            TOrvekDataSet::NovaColuna("Emails", "SyncBD", "BOOLEAN DEFAULT 0 NOT NULL", con);
            GravarVersao(con, 17);
        }
        if (v < 18) {
            if (TOrvekDataSet::NovaColuna("Emails", "Assunto", "VARCHAR(100)", con))
                Rodar("UPDATE Emails set Assunto = 'Envio NF-e' where Assunto is null", con);
            GravarVersao(con, 18);
        }
        if (v < 19 && semColuna("Notas", "ID_REQUISICAO")) {
            if (CheckEstructDB_Transmissao(con))
                GravarVersao(con, 19);
            else
                RegistrarFalha(19);
        }
        if (v < 20) {
            TOrvekDataSet::NovaColuna("Emails", "Tentativas", "INTEGER NOT NULL DEFAULT 0", con);
            GravarVersao(con, 20);
        }

        const struct {
            int passo;
            const char* tabela;
            const char* coluna;
            const char* criacao;
        } reconstrucoes[] = {
            {21, "Emails", "EmailEnvio", kCriarEmails},
            {22, "Emails_Destinos", "email_destino", kCriarEmailsDestinos},
            {23, "Emails_Copia", "email_copia", kCriarEmailsCopia},
        };
        for (const auto& r : reconstrucoes) {
            if (v >= r.passo || !TOrvekDataSet::ExisteColuna(r.tabela, r.coluna, con))
                continue;
            // A table already in its current form is not copied again: the
            // step is done (this happens while an earlier failed rebuild holds
            // the version below it).
            if (FormaAtual(con, r.tabela, r.criacao))
                GravarVersao(con, r.passo, ";");
            else if (!RecriarTabela(con, r.passo, r.tabela, r.criacao))
                RegistrarFalha(r.passo);
        }
        return true;
    } catch (const std::exception& e) {
        // Plain errors with the engine's message, whatever raised them.
        throw std::runtime_error(e.what());
    }
}

// Builds the new form under a New_ name, copies the rows, drops the old table and renames. The
// version is written in the same transaction, so table and version change together or not at all.
// An error becomes a message and False, which lets the caller go on to the next step.
bool TValidarSQLite::RecriarTabela(DatabaseConnection& pConx, int pPasso, const std::string& pTabela,
                                   const std::string& pCriacao)
{
    const std::string nova = "New_" + pTabela;
    try {
        orvek::platform::Transaction transacao(pConx);
        Rodar("DROP TABLE IF EXISTS " + nova + ";", pConx);
        // Turns "TABLE Emails(" into "TABLE New_Emails(". The bracket keeps a longer name such as
        // Emails_Copia from matching, and pCriacao must have it directly after the name.
        Rodar(Substituir(orvek::platform::trimmed(pCriacao), "TABLE " + pTabela + "(", "TABLE " + nova + "("), pConx);
        const std::string colunas = ColunasDaCopia(pConx, pTabela, nova, pTabela);
        Rodar("INSERT INTO " + nova + " (" + colunas + ") SELECT " + colunas + " FROM " + pTabela + ";", pConx);
        // Dropped only after the copy, and before the rename, which needs the name to be free.
        Rodar("DROP TABLE " + pTabela + ";", pConx);
        Rodar("ALTER TABLE " + nova + " RENAME TO " + pTabela + ";", pConx);
        GravarVersao(pConx, pPasso, ";");
        transacao.commit();
        return true;
    } catch (const std::exception& e) {
        FProcessamento.push_back("Ao Verificar BD " + std::string(e.what()));
        return false;
    }
}

bool TValidarSQLite::CheckEstructDB_Transmissao(DatabaseConnection& pConx)
{
    try {
        // A Notas that the new form would lose a column of is refused before
        // anything is copied: the refusal costs no write.
        RecusarPerda(Colunas(pConx, "Notas"), ColunasDaForma(pConx, EsquemaTransmissoes::kCriarNotas19), "Notas");
        // SQLite ignores this pragma inside a transaction.
        Rodar("PRAGMA foreign_keys = 0;", pConx);
        // A copy left by a rebuild that was cut off would make the next one fail.
        Rodar("DROP TABLE IF EXISTS sqlitestudio_temp_table;", pConx);
        {
            orvek::platform::Transaction transacao(pConx);
            Rodar("CREATE TABLE sqlitestudio_temp_table AS SELECT * FROM Notas;", pConx);
            Rodar("DROP TABLE Notas;", pConx);
            Rodar(EsquemaTransmissoes::kCriarNotas19, pConx);
            const std::string colunas = ColunasDaCopia(pConx, "sqlitestudio_temp_table", "Notas", "Notas");
            Rodar("INSERT INTO Notas (" + colunas + ") SELECT " + colunas + " FROM sqlitestudio_temp_table;", pConx);
            Rodar("DROP TABLE sqlitestudio_temp_table;", pConx);
            transacao.commit();
        }
        Rodar("PRAGMA foreign_keys = 1;", pConx);
        return true;
    } catch (const std::exception& e) {
        FProcessamento.push_back("Ao Verificar BD " + std::string(e.what()));
        return false;
    }
}

// Looks only for the file at a fixed path and does not load it. An origin other than BD_Checkout
// uses the ORVEKFISCAL_DLL folder. A missing file adds a line with the time to FProcessamento and
// gives False, with no exception raised here.
bool TValidarSQLite::ValidarSQL_DLL(TOrigemBD pOrigem)
{
    const std::string biblioteca = pOrigem == TOrigemBD::BD_Checkout
                                       ? "C:\\ORVEKSISTEMAS\\OrvekCheckout\\BD\\sqlite3.dll"
                                       : "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\BD\\sqlite3.dll";
    if (orvek::platform::fileExists(biblioteca))
        return true;
    FProcessamento.push_back(FormatarDataHora("DD/MM/YYYY hh:nn:ss:zzzz", orvek::platform::nowDateTime()) +
                             " Não Foi Possível encontrar sqlite3.dll");
    return false;
}
