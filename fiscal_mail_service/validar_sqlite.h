// Model.ValidarSQLite: TValidarSQLite, the numbered schema upkeep of the
// fiscal library's database Transmissoes.db (table VersaoBD holds the version
// reached), and the check for the SQLite client library file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fiscal_mail_service/conexao_servico.h"
#include "foundation/enumerado_geral.h"
#include "platform/database_connection.h"

class TValidarSQLite {
public:
    // pObterConexao gives the connection to work on; what it raises reaches
    // the caller of ValidarBancoDLL.
    explicit TValidarSQLite(TObterConexao pObterConexao = ConexaoServico::Obter);
    virtual ~TValidarSQLite() = default;

    // Lines written by failed rebuilds and by ValidarSQL_DLL. Nothing reads
    // them in the service; kept for whoever runs the upkeep by hand.
    std::vector<std::string>& Processamento() { return FProcessamento; }

    // Connects and brings the schema up to version 23, each step under its
    // version and schema test. The rebuilds of Notas, Emails, Emails_Destinos
    // and Emails_Copia roll back on any error, and refuse a table holding a
    // column their new form lacks; a failed rebuild leaves its table as it was
    // and no later step writes a version at or above its own, so it is tried
    // again at the next run. True when it ran to its end; any other database
    // error raises (std::runtime_error with the engine's message). The
    // connection is closed at the end in every case. Blocks on the engine.
    bool ValidarBancoDLL();

    // The Notas rebuild into its 19-column form, the rows copied column by
    // column name. True when it completed; on failure it rolls back, adds
    // "Ao Verificar BD <message>" to Processamento and answers False. Never
    // raises.
    bool CheckEstructDB_Transmissao(orvek::platform::DatabaseConnection& pConx);

    // True when sqlite3.dll is in the BD folder of the fiscal library (of
    // OrvekCheckout for BD_Checkout). Otherwise adds "<now> Não Foi Possível
    // encontrar sqlite3.dll" to Processamento and answers False. The library
    // is a system package here: nothing is downloaded. Reads the file system.
    bool ValidarSQL_DLL(TOrigemBD pOrigem);

private:
    void GravarVersao(orvek::platform::DatabaseConnection& pConx, int pVersao, const char* pFim = "");
    bool RecriarTabela(orvek::platform::DatabaseConnection& pConx, int pPasso, const std::string& pTabela,
                       const std::string& pCriacao);
    void RegistrarFalha(int pPasso);

    TObterConexao FObterConexao;
    std::vector<std::string> FProcessamento;
    std::optional<int> FPrimeiraFalha; // the lowest step whose rebuild failed in this run
};
