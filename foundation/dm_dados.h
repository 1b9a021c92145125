// TDMDados: the data module that owns the kit's one database connection (the
// back-office PostgreSQL database of a SERVIDOR.INI, or the local Config.db),
// creates the kit's three tables and stamps this station's row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/orvek_update_config.h"
#include "platform/database_connection.h"
#include "platform/database_query.h"

// One field of a kit-table query as the lists show it.
enum class TTipoCampo { ftAutoInc, ftInteger, ftString, ftTimeStamp };
struct TCampoDef {
    std::string Nome;
    TTipoCampo Tipo;
    int Tamanho = 0;        // characters of a text field
    std::string Rotulo;     // the caption
    int Largura = 0;        // display width; 0 when none is set
    bool SomenteLeitura = false;
    bool Chave = false;     // key field
};

// Who this station is, as the stamps and installation rows record it.
struct TIdentidadeEstacao {
    std::string Estacao, Dominio, Usuario, IPLocal, SerialHD, WinVersao;
};

// One installation row of orvekupdate_atualizacao (the database numbers it and
// stamps data_hora, estacao, serialhd and app_versao itself).
struct TRegistroAtualizacao {
    std::string descricao;  // product word, e.g. "PDVORVEK", "VELTRA"
    std::string arquivo;    // file name of the executable
    std::string destino;    // its folder, with the trailing backslash
    std::string arq_versao; // version before the files were replaced
    TDateTime dt_arquivo = 0;
};

class TDMDados {
public:
    static constexpr const char* kConfigDb = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.db";
    static constexpr const char* kSQLite = "SQLite";

    // DataModuleCreate: the queries get their base texts, which are kept in
    // FSqlEstacao, FSqlPacote and FSqlAtualizacao; nothing is connected.
    TDMDados();
    TDMDados(const TDMDados&) = delete;
    TDMDados& operator=(const TDMDados&) = delete;

    // Where the station identity and the program's version come from. By
    // default the identity is this computer's (TMaquinaUtil::Dados) and the
    // version the running program's (TVersionamentoSistema::VersaoEXE).
    void SetFonteIdentidade(std::function<TIdentidadeEstacao()> pFonte) { FFonteIdentidade = std::move(pFonte); }
    void SetFonteVersao(std::function<std::string()> pFonte) { FFonteVersao = std::move(pFonte); }

    // From FServidorIni (taken from the settings' ServidorIni when empty):
    // exactly "SQLite" sets the Config.db lines, anything else is the path of a
    // SERVIDOR.INI (TOrvekPGVeltra::CarregaServidorIni, whose errors it raises).
    // Runs before every connect.
    void ConfiguraConexao();
    // Disconnects, connects, creates the missing tables. "" on success, else the
    // error's message; a failed table check returns its MsgErro line.
    std::string Conectar();
    // Creates the missing kit tables, in order. Raises "FServidorIni não
    // informado" when FServidorIni is empty; False with one line in MsgErro when
    // a check or a CREATE fails. Existing tables are never altered.
    bool ValidarBanco();
    // Stamps this station's row (keyed by the disk serial; of several, the one
    // with the lowest id): the identity, the version and "N"; pDtIni > 0 starts
    // work ("S", fim_trabalho null), pDtFin > 0 ends it. Database errors pass;
    // qyEstacoes is closed with its base text back in every case.
    void GravarEstacaoBD(TDateTime pDtIni, TDateTime pDtFin);
    // The main CNPJ: cnpj_principal of the first cadsys row ("" for none).
    // Errors pass; qyCadSys is closed in every case.
    std::string LerCNPJPrincipal();
    // Writes one installation row. A failure to reach the table raises; a failed
    // write returns its message (a value longer than its column included, on
    // both engines); "" when written. qyAtualizacao is closed in every case.
    std::string GravarAtualizacaoBD(const TRegistroAtualizacao& pRegistro);
    // Closes the connection. Never raises.
    void Desconectar() noexcept { FDConx.disconnect(); }
    // The connection's parameter lines joined by CR LF, without the password
    // line: what log mails may carry.
    std::string ParametrosSemSenha() const;
    // The same lines one by one.
    std::vector<std::string> LinhasParametrosSemSenha() const { return FDConx.params().linesWithoutPassword(); }

    const std::vector<std::string>& MsgErro() const { return FMsgErro; }

    // Field definitions of the four queries, in order.
    static const std::vector<TCampoDef>& CamposEstacoes();
    static const std::vector<TCampoDef>& CamposPacote();
    static const std::vector<TCampoDef>& CamposAtualizacao();
    static const std::vector<TCampoDef>& CamposCadSys();
    // The CREATE text of a kit table for SQLite or PostgreSQL; "" for another name.
    static std::string SqlCriarTabela(const std::string& pTabela, bool pSQLite);

    orvek::platform::DatabaseConnection FDConx;
    orvek::platform::DatabaseQuery qyEstacoes{FDConx};
    orvek::platform::DatabaseQuery qyCadSys{FDConx};
    orvek::platform::DatabaseQuery qyPacote{FDConx};
    orvek::platform::DatabaseQuery qyAtualizacao{FDConx};

    std::string FServidorIni;
    std::string FSqlEstacao;
    std::string FSqlPacote;
    std::string FSqlAtualizacao;

private:
    TIdentidadeEstacao Identidade() const;
    std::string VersaoApp() const;

    std::vector<std::string> FMsgErro;
    std::function<TIdentidadeEstacao()> FFonteIdentidade;
    std::function<std::string()> FFonteVersao;
};
