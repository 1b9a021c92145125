// The queue service's way to its database: the process-wide connection of the
// kit folder, handed to the schema upkeep and the queued sender as a function
// so that tests give them a connection of their own.
#pragma once

#include <functional>

#include "fiscal_mail_service/conexao.h"
#include "platform/database_connection.h"

using TObterConexao = std::function<orvek::platform::DatabaseConnection&()>;

namespace ConexaoServico {

// The working folder the service classifies: the fiscal library's kind.
inline constexpr const char* kPastaTrabalho = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

// TConexao::GetInstance(kPastaTrabalho).GetConexao(): raises what they raise.
inline orvek::platform::DatabaseConnection& Obter() { return TConexao::GetInstance(kPastaTrabalho).GetConexao(); }

} // namespace ConexaoServico
