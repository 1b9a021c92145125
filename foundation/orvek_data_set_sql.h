// Shared by the TOrvekDataSet sources: run one text on a query of its own and
// raise engine errors again as plain errors with the same message.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/database_query.h"

namespace orvek_data_set_sql {

using Parametros = std::vector<orvek::platform::NamedValue>;

// Runs a select; the rows it returned.
orvek::platform::ResultSet Consultar(orvek::platform::DatabaseConnection& pConexao, const std::string& pSql,
                                     const Parametros& pParametros = {});
// Runs a command; the rows it changed.
int64_t Executar(orvek::platform::DatabaseConnection& pConexao, const std::string& pSql,
                 const Parametros& pParametros = {});
// Raises "Nome inválido para o banco de dados: '<name>'" unless NomeSqlValido.
void ExigirNome(const std::string& pNome);

} // namespace orvek_data_set_sql
