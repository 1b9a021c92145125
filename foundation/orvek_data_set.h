// TOrvekDataSet: class-level SQL helpers over a connection handed in by the
// caller: queries, scripts, existence checks, column changes, ids and filters,
// with the SQL of each engine chosen by the connection's DriverID ("PG", "SQLite").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumerado_geral.h"
#include "foundation/filtros.h"
#include "platform/database_connection.h"
#include "platform/database_query.h"
#include "platform/memory_table.h"

// Common rules. Every routine that runs SQL makes its own query on the given
// connection (connecting it when needed) and frees it whatever happens. An error
// of the engine is raised again as a plain std::runtime_error with the same
// message. Table, column, index and sequence names are checked against
// NomeSqlValido before they reach SQL; a name that fails raises
// "Nome inválido para o banco de dados: '<name>'" (the checks that answer "no"
// answer False instead). Values always go as bound parameters. Calls block on
// the engine.
class TOrvekDataSet {
public:
    using TConexao = orvek::platform::DatabaseConnection;
    using TQuery = orvek::platform::DatabaseQuery;

    // A letter or '_', then letters, digits or '_', at most 63 in all; one
    // "schema." qualifier allowed. Does no IO.
    static bool NomeSqlValido(const std::string& pNome);

    // Query handling.
    // A new query on pConexao (cached updates are not kept apart: every write
    // goes to the engine at once). True.
    static bool CriarQry(std::unique_ptr<TQuery>& pFDQry, TConexao& pConexao, bool pCachedUpdates = false);
    // Closes and frees the query; nothing for none.
    static void FreeAndNilQuery(std::unique_ptr<TQuery>& qy);
    // Executes the text (one or more statements, no parameters). True.
    static bool RodarScript(const std::string& pString, TConexao& pConexao);
    // pMsg emptied; True when the connection answers, else reconnects and asks
    // once more. Any error: False with the message in pMsg. Never raises.
    static bool Ping(TConexao& pConexao, std::string& pMsg);

    // Existence checks.
    // PostgreSQL: a table (not a view or sequence) of schema public; SQLite: a
    // table of the file. Another driver raises.
    static bool ExisteTabela(const std::string& pTabela, TConexao& pConexao);
    // PostgreSQL: information_schema of schema public; SQLite: whether
    // "SELECT <column> FROM <table>" can be prepared (False on any error);
    // another driver: False.
    static bool ExisteColuna(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao);
    static bool ExisteColunaSQLite(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao);
    // PostgreSQL only; other engines raise.
    static bool ExisteProcedure(const std::string& pProcedure, TConexao& pConexao);
    static bool ExisteIndex(const std::string& pTabela, const std::string& pIndexNome, TConexao& pConexao);
    // Asks the PostgreSQL catalog whatever the engine (elsewhere it raises).
    static bool ExisteForeinKey(const std::string& pNome, TConexao& pConexao);

    // Schema changes; each checks existence first and returns False without SQL
    // as noted, else runs the ALTER/DROP and returns True.
    static bool NovaColuna(const std::string& pTabela, const std::string& pColuna, const std::string& TipoColuna,
                           TConexao& pConexao);   // False: empty type, or the column exists
    static bool AlterarColuna(const std::string& pTabela, const std::string& pColuna, const std::string& Alteracao,
                              TConexao& pConexao); // False: empty text, or no such column
    static bool ExcluirColuna(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao);
    static bool ExcluirTabela(const std::string& pTabela, TConexao& pConexao);
    // A missing index gives True without SQL.
    static bool ExcluirIndex(const std::string& pTabela, const std::string& pIndexNome, TConexao& pConexao);
    // Runs nothing: the PostgreSQL DO block that adds the column when missing.
    // Raises for names that fail NomeSqlValido.
    static std::string SQLNovaColunaSeNaoExistir(const std::string& pTabela, const std::string& pColuna,
                                                 const std::string& pTipo);

    // Column facts (PostgreSQL catalogs); False or 0 when ExisteColuna says no.
    // Whether the column's data_type is pTipoColuna: equal under tmExato; under
    // tmLike table, column and type each match as "%<value>%".
    static bool ColunaDoTipo(const std::string& pTabela, const std::string& pColuna, const std::string& pTipoColuna,
                             TConexao& pConexao, TModeBusca pOperador);
    // The maximum length; 0 also for a type without one.
    static double ColunaTamanho(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao);
    static bool ColunaEstaNotNULL(const std::string& pTabela, const std::string& pColuna, TConexao& pConexao);

    // Rows and ids.
    static bool ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere,
                                const std::string& pValorWhere, TConexao& pConexao);
    static bool ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere, int64_t pValorWhere,
                                TConexao& pConexao);
    // nextval of the sequence (PostgreSQL).
    static int64_t NovoID(const std::string& pSeq, TConexao& pConexao);
    // MAX(field) + 1, or 1 for no rows. pWhere is the caller's own condition
    // text (never outside input): it is appended as it stands.
    static int64_t ProximoIDCampo(const std::string& pTabela, const std::string& pCampo, TConexao& pConexao,
                                  const std::string& pWhere = "");
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    static std::string GetGUID();

    // Filters: appends " and (<campo><operator>( :parameter ) )" per filter
    // whose campo and Valor are both filled, and binds the parameter. The list
    // flags (in, not in) bind one parameter per comma-separated item; the null
    // flags add " and (<campo> IS NULL )" without a parameter. The query's text
    // must already end in a where clause. False on the first failure (a bad
    // value or column name); the lines added before it stay.
    static bool GerarFiltros(TQuery& FD, const std::vector<TFiltros>& pFiltros);

    // Records kept in memory (orvek_data_set_memoria.cpp). Fields pair up by
    // position; none of these runs SQL.
    using TTabelaMemoria = orvek::platform::MemoryTable;
    using TEstadoRegistro = orvek::platform::RecordState;

    // tcUpdate in edit state, tcInserir in every other; never tcExcluir.
    static TTipoComando StateDataToTipoComando(TEstadoRegistro pState);
    // Copies pTbl's current record into pFD's record under edit or insert: the
    // field at each position of pTbl goes to pFD's field at the same position
    // when the two names are equal ignoring case, never a field named "ID".
    // Raises when pFD is not in edit or insert state or a value does not fit.
    static void TrazerDadosFDQuery(TTabelaMemoria& pFD, const TTabelaMemoria& pTbl);
    // Appends one record to pTbl per row of the open query, from its first row
    // to its end: each query field whose name matches pTbl's field at the same
    // position ignoring case (the id included). True. Raises on a value that
    // does not fit, with the records before it kept.
    static bool TrazerDadosDataSet(TQuery& pFD, TTabelaMemoria& pTbl);
    // The current row of aDtOrigem into aMemDest's record, field by field by
    // position. aMemDest must be in edit, insert or set-key state, else raises
    // "Tabela de Destino não está em Edição."; a failed copy cancels the edit
    // and raises "Não Foi Possível Copiar os Registros.". True.
    static bool CopiarRegistroTabela(const TQuery& aDtOrigem, TTabelaMemoria& aMemDest);
    // Writes every field of the current record back through its kind. The
    // first failure adds "<message> <table> Field <field>" to pLista and gives
    // False; else True.
    static bool AcertaTypeCampos(TTabelaMemoria& pDataSet, std::vector<std::string>& pLista);
};
