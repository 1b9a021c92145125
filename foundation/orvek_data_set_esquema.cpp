// TOrvekDataSet: existence checks, column changes and column facts per engine.
// See orvek_data_set.h.
#include "foundation/orvek_data_set.h"

#include "foundation/orvek_data_set_sql.h"

using namespace orvek_data_set_sql;
using orvek::platform::DbValue;
using Conexao = orvek::platform::DatabaseConnection;

namespace {

// Answers whether tables, columns, functions, indexes and constraints exist, and adds, alters or
// drops them on the connection passed in. Lookups bind names as parameters against the engine's
// catalog, after SemEsquema has cut off the schema; DDL has to paste names into its text, so
// ExigirNome runs first. Column changes share one sequence: check the names, ask ExisteColuna,
// then hand one ALTER TABLE to RodarScript. The driver id picks the catalog query.
bool EhPG(Conexao& c) { return c.driverId() == Conexao::kDriverPostgres; }
bool EhSQLite(Conexao& c) { return c.driverId() == Conexao::kDriverSqlite; }

// The noreturn mark lets ExisteTabela end on this call without a return value. An unknown driver
// there gives "ExisteTabela: DriverID 'MSSQL' sem suporte".
[[noreturn]] void SemSuporte(const char* pRotina, Conexao& c)
{
    throw std::runtime_error(std::string(pRotina) + ": DriverID '" + c.driverId() + "' sem suporte");
}

// The table part of "schema.table", which is what the catalogs hold.
std::string SemEsquema(const std::string& pNome)
{
    // "public.itens" gives "itens"; a name without a dot comes back whole.
    const size_t dot = pNome.find('.');
    return dot == std::string::npos ? pNome : pNome.substr(dot + 1);
}

} // namespace

// An unknown driver raises instead of answering false, so ExcluirTabela can't mistake an engine it
// can't ask for a table that is missing.
bool TOrvekDataSet::ExisteTabela(const std::string& pTabela, TConexao& pConexao)
{
    const Parametros p{{"tabela", DbValue(SemEsquema(pTabela))}};
    // relkind 'r' is an ordinary table and 'p' a partitioned one; both count.
    if (EhPG(pConexao)) {
        // Only a table of schema public: another schema's relation, a view or a
        // sequence of the same name is not the kit's table.
        return !Consultar(pConexao,
                          "SELECT c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                          "where n.nspname = 'public' and c.relkind in ('r', 'p') and c.relname = :tabela ",
                          p)
                    .rows.empty();
    }
    // sqlite_master also lists indexes, views and triggers, hence the test on type.
    if (EhSQLite(pConexao))
        return !Consultar(pConexao, "SELECT * FROM sqlite_master WHERE type= 'table' and name = :tabela ", p)
                    .rows.empty();
    SemSuporte("ExisteTabela", pConexao);
}

// Asks by preparing a select on the column instead of reading a catalog, so both names become part
// of the SQL text.
bool TOrvekDataSet::ExisteColunaSQLite(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao)
{
    // Must stay ahead of the select, since a name can't be bound as a parameter. A bad name
    // answers false here, where ExigirNome would raise.
    if (!NomeSqlValido(pTabela) || !NomeSqlValido(pColuna))
        return false;
    try {
        // LIMIT 0: only whether the text prepares matters, not the rows.
        pConexao.execute("SELECT " + pColuna + " FROM " + pTabela + " LIMIT 0");
        return true;
    } catch (const std::exception&) {
        // A missing table fails the same way as a missing column, so both answer false.
        return false;
    }
}

bool TOrvekDataSet::ExisteColuna(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao)
{
    if (EhPG(pConexao))
        return !Consultar(pConexao,
                          "SELECT column_name FROM information_schema.columns WHERE table_schema='public' and "
                          "table_name = :tabela and column_name = :coluna ;",
                          {{"tabela", DbValue(SemEsquema(pTabela))}, {"coluna", DbValue(pColuna)}})
                    .rows.empty();
    if (EhSQLite(pConexao))
        return ExisteColunaSQLite(pTabela, pColuna, pConexao);
    // Unlike ExisteTabela, an unknown driver is answered with false; AlterarColuna and
    // ExcluirColuna then return without running anything.
    return false;
}

bool TOrvekDataSet::ExisteProcedure(const std::string& pProcedure, TConexao& pConexao)
{
    if (!EhPG(pConexao))
        SemSuporte("ExisteProcedure", pConexao);
    auto r = Consultar(pConexao, "select exists(select * from pg_proc where proname = :procedure)",
                       {{"procedure", DbValue(pProcedure)}});
    // "select exists" gives one row whether or not the function is there, so the value has to be
    // read; the presence of a row, which decides the other checks, says nothing here.
    return !r.rows.empty() && orvek::platform::valueAsBool(r.rows[0][0]);
}

// Both the table and the index name must match, so an index of this name on a table with another
// name doesn't count.
bool TOrvekDataSet::ExisteIndex(const std::string& pTabela, const std::string& pIndexNome, TConexao& pConexao)
{
    if (!EhPG(pConexao))
        SemSuporte("ExisteIndex", pConexao);
    return !Consultar(pConexao,
                      "select indexname from pg_indexes where tablename = :tabela and indexname = :indexnome",
                      {{"tabela", DbValue(SemEsquema(pTabela))}, {"indexnome", DbValue(pIndexNome)}})
                .rows.empty();
}

// There is no driver test: on SQLite the pg_catalog name can't be resolved and the query itself
// raises.
bool TOrvekDataSet::ExisteForeinKey(const std::string& pNome, TConexao& pConexao)
{
    return !Consultar(pConexao, "SELECT c.conname FROM pg_catalog.pg_constraint c WHERE c.conname = :nome",
                      {{"nome", DbValue(pNome)}})
                .rows.empty();
}

// True only when the column was added; an empty type or a column already there gives false.
bool TOrvekDataSet::NovaColuna(const std::string& pTabela, const std::string& pColuna, const std::string& TipoColuna,
                               TConexao& pConexao)
{
    if (TipoColuna.empty())
        return false;
    // Must come before ExisteColuna: on SQLite that answers false for a bad name, which here would
    // mean "go ahead and add it".
    ExigirNome(pTabela);
    ExigirNome(pColuna);
    if (ExisteColuna(pTabela, pColuna, pConexao))
        return false;
    RodarScript("ALTER TABLE " + pTabela + " ADD COLUMN " + pColuna + " " + TipoColuna + ";", pConexao);
    return true;
}

// ALTER COLUMN ... TYPE isn't SQLite syntax: there an existing column makes the script raise,
// while a missing one still returns false because nothing is run.
bool TOrvekDataSet::AlterarColuna(const std::string& pTabela, const std::string& pColuna,
                                  const std::string& Alteracao, TConexao& pConexao)
{
    if (Alteracao.empty())
        return false;
    ExigirNome(pTabela);
    ExigirNome(pColuna);
    if (!ExisteColuna(pTabela, pColuna, pConexao))
        return false;
    RodarScript("ALTER TABLE " + pTabela + " ALTER COLUMN " + pColuna + " TYPE " + Alteracao + ";", pConexao);
    return true;
}

bool TOrvekDataSet::ExcluirColuna(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao)
{
    ExigirNome(pTabela);
    ExigirNome(pColuna);
    // Makes a repeated call harmless: the second drop of the same column finds nothing and returns
    // false.
    if (!ExisteColuna(pTabela, pColuna, pConexao))
        return false;
    RodarScript("ALTER TABLE " + pTabela + " DROP COLUMN " + pColuna + ";", pConexao);
    return true;
}

bool TOrvekDataSet::ExcluirTabela(const std::string& pTabela, TConexao& pConexao)
{
    // The name is checked before the lookup, so an invalid one raises instead of being reported as
    // a missing table.
    ExigirNome(pTabela);
    if (!ExisteTabela(pTabela, pConexao))
        return false;
    RodarScript("DROP TABLE " + pTabela, pConexao);
    return true;
}

bool TOrvekDataSet::ExcluirIndex(const std::string& pTabela, const std::string& pIndexNome, TConexao& pConexao)
{
    // Only the index name is pasted into SQL; the table name goes no further than a bound
    // parameter in ExisteIndex.
    ExigirNome(pIndexNome);
    // A missing index counts as done and gives true, whereas the column and table drops give false
    // for something missing.
    if (!ExisteIndex(pTabela, pIndexNome, pConexao))
        return true;
    RodarScript("DROP INDEX " + pIndexNome, pConexao);
    return true;
}

// Only builds the text; the caller runs it. The existence test sits inside a PostgreSQL DO block,
// so the script can run repeatedly. For "public.itens" the test compares with 'itens', while the
// ALTER keeps the full name.
std::string TOrvekDataSet::SQLNovaColunaSeNaoExistir(const std::string& pTabela, const std::string& pColuna,
                                                     const std::string& pTipo)
{
    ExigirNome(pTabela);
    ExigirNome(pColuna);
    return "DO $$ BEGIN IF NOT EXISTS (SELECT column_name FROM information_schema.columns WHERE "
           "table_schema='public' AND table_name='" +
           SemEsquema(pTabela) + "' AND column_name='" + pColuna + "') THEN ALTER TABLE " + pTabela +
           " ADD COLUMN " + pColuna + " " + pTipo + "; END IF; END $$";
}

bool TOrvekDataSet::ColunaDoTipo(const std::string& pTabela, const std::string& pColuna,
                                 const std::string& pTipoColuna, TConexao& pConexao, TModeBusca pOperador)
{
    if (!ExisteColuna(pTabela, pColuna, pConexao))
        return false;
    const bool like = pOperador == TModeBusca::tmLike;
    const std::string op = like ? " like " : " = ";
    // For tmLike "varying" becomes "%varying%" and so finds "character varying"; an exact search
    // needs the catalog's full spelling of the type.
    auto valor = [&](const std::string& v) { return DbValue(like ? "%" + v + "%" : v); };
    return !Consultar(pConexao,
                      "SELECT column_name, data_type     FROM information_schema.columns WHERE          \n"
                      "table_name " + op + " :tabela and column_name   " + op + ":coluna and data_type " + op + ":tipo",
                      {{"tabela", valor(SemEsquema(pTabela))}, {"coluna", valor(pColuna)}, {"tipo", valor(pTipoColuna)}})
                .rows.empty();
}

// VARCHAR(40) gives 40. A missing column also gives 0, so the result can't tell it from a type
// without a length.
double TOrvekDataSet::ColunaTamanho(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao)
{
    if (!ExisteColuna(pTabela, pColuna, pConexao))
        return 0;
    auto r = Consultar(pConexao,
                       "SELECT column_name,        character_maximum_length                       FROM "
                       "information_schema.columns WHERE          table_name = :tabela and column_name = :coluna ",
                       {{"tabela", DbValue(SemEsquema(pTabela))}, {"coluna", DbValue(pColuna)}});
    // A type without a length (integer, text) has NULL there: 0.
    return r.rows.empty() ? 0 : orvek::platform::valueAsDouble(r.rows[0][1]);
}

bool TOrvekDataSet::ColunaEstaNotNULL(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao)
{
    if (!ExisteColuna(pTabela, pColuna, pConexao))
        return false;
    // The attnotnull test in the WHERE does the work: a row coming back means NOT NULL, and none
    // of the selected values are read. attnum > 0 leaves out PostgreSQL's system columns.
    return !Consultar(pConexao,
                      "SELECT a.attname, a.attnotnull, a.* ,   (CASE (a.atttypmod < 0) WHEN TRUE THEN a.attlen ELSE "
                      "a.atttypmod - 4 END) AS tamanho,    pg_get_expr(d.adbin, d.adrelid) AS padrao, "
                      "col_description(c.oid, a.attnum) AS comentario  FROM pg_class c left outer join "
                      "pg_attribute a ON (c.oid = a.attrelid)                              left outer join "
                      "pg_attrdef d ON (c.oid = d.adrelid AND d.adnum = a.attnum)          WHERE  c.relname = "
                      ":tabela AND a.attname = :coluna AND a.attnotnull is TRUE and     a.attnum > 0 ORDER BY "
                      "a.attnum ASC ",
                      {{"tabela", DbValue(SemEsquema(pTabela))}, {"coluna", DbValue(pColuna)}})
                .rows.empty();
}
