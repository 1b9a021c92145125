// ICicloAtualizacao: the work of each stage of the update cycle, as the
// service object calls it. The service object owns the stage names, their
// order and conditions, the database fall-back, the error tags and the status
// report; an implementation of this interface only does each stage's work and
// tells how it went (a result, an error text, or an exception with a message).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace orvek::platform {
class DatabaseConnection;
}

// The data module's connection and base select texts, copied into the settings
// object by ConfigurarDM.
struct TConfiguracaoDM {
    orvek::platform::DatabaseConnection* Con = nullptr;
    std::string SqlAtualizacao;
    std::string SqlPacote;
};

// One product update to record in orvekupdate_atualizacao. The data module
// fills data_hora, estacao, serialhd and app_versao itself.
struct TDadosAtualizacao {
    std::string descricao;  // "PDVORVEK" or "VELTRA"
    std::string arquivo;    // file name of the product's executable
    std::string destino;    // its folder, with the trailing backslash
    std::string arq_versao; // version read before the files were replaced
    orvek::platform::DateTime dt_arquivo = 0;
};

// What the daily station report carries besides the station identity, filled
// by the service from the settings object and its start moment.
struct TDadosEnvioEstacao {
    std::string empresa_cnpj;
    std::string versao_veltra;
    orvek::platform::DateTime dt_veltra = 0;
    std::string versao_pdv;
    orvek::platform::DateTime dt_pdv = 0;
    std::string config_ini; // the whole settings file, lines joined by CR LF
    int config_origem = 0;
    int config_banco = 0;
    std::string config_veltra;
    std::string config_pdv;
    int config_tempo = 0;
    std::string config_servidor_ini;
    std::string config_pasta_atualiza;
    orvek::platform::DateTime dt_iniciado = 0;
};

class ICicloAtualizacao {
public:
    virtual ~ICicloAtualizacao() = default;

    // ---- the report sink (the application log) ----
    // Writes one log entry; mailed too when pEnviarEmail (tmEnvioEmail, else
    // tmNormal). Never raises.
    virtual void GerarLogErro(const std::string& pMsg, bool pEnviarEmail) = 0;
    // Sets the text appended to every later log mail ("" clears it).
    virtual void DefinirExtraTextoLogEmail(const std::string& pTexto) = 0;

    // ---- the stages' work, in cycle order ----
    // "Atualizar Versão APP": the updater hand-over, with its own 240-minute
    // gate; catches its own failures and reports them through pRelatarStatus
    // (logs the cycle's status report for the settings' LocalProc and MsgErro;
    // mailed when its argument is true). Anything it raises ends the cycle as
    // an "[Executar][ERRO] " report.
    virtual void AtualizarVersaoAPP(const std::function<void(bool pEnviarEmail)>& pRelatarStatus) = 0;
    // Points the data module at "SQLite" or at the SERVIDOR.INI path (empty:
    // the module's own fall-back) and returns its connection and select texts.
    // May raise.
    virtual TConfiguracaoDM ConfigurarDM(const std::string& pServidorIni) = 0;
    // "Conectar ao Banco de dados": connects and creates missing tables.
    // Returns "" when connected, else the error text (it may hold several
    // lines). May raise.
    virtual std::string Conectar() = 0;
    // The connection's parameter lines as the module configured them
    // ("Name=Value"); the service drops any Password line before use.
    virtual std::vector<std::string> ParametrosConexao() = 0;
    // "Grava Início/Fim Estação BD": stamps this station's row; a value above
    // zero stamps the start, respectively the end. Raises on failure.
    virtual void GravarEstacaoBD(orvek::platform::DateTime pDtIni, orvek::platform::DateTime pDtFin) = 0;
    // "Buscar CNPJ Princial": cnpj_principal of the first cadsys row ("" when
    // the table is empty). Raises on failure.
    virtual std::string BuscarCNPJPrincipal() = 0;
    // "Atualiza PDV": the point-of-sale update. pExe, pVersao and pData are in
    // and out. True when the product was updated (a row is then recorded).
    // Raises on failure (e.g. "Informe o CNPJ para atualizar").
    virtual bool AtualizarPDV(const std::string& pCNPJ, const std::string& pPastaPacote, std::string& pExe,
                              std::string& pVersao, orvek::platform::DateTime& pData) = 0;
    // "Atualiza Veltra", update origin Internet: as AtualizarPDV; pExe starts
    // empty and comes back as the executable's full path.
    virtual bool AtualizarVeltra(const std::string& pCNPJ, std::string& pExe, std::string& pVersao,
                                 orvek::platform::DateTime& pData) = 0;
    // "Atualiza Veltra", update origin local network: the back-office server
    // folder (TVeltraUtil.PastaServer for tmVeltra), with its final backslash.
    virtual std::string PastaServerVeltra() = 0;
    // Version and file date of an executable (TVersionamentoSistema).
    virtual void RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao,
                                       orvek::platform::DateTime& pData) = 0;
    // Writes one installation row. Returns "" or the error text of the append
    // and post; raises when the query cannot be opened or the station identity
    // read (the calling stage reports that under its own tag).
    virtual std::string GravarAtualizacaoBD(const TDadosAtualizacao& pRegistro) = 0;
    // "Enviar Estação": sends the daily station report. Raises on failure.
    virtual void EnviarEstacao(const TDadosEnvioEstacao& pDados) = 0;
    // "Atualiza Pacotes": synchronises and installs the packages; returns the
    // error lines it collected (empty: none). Whatever it raises ends the cycle.
    virtual std::vector<std::string> AtualizaPacotes() = 0;
    // "Fechando conexão com Banco de Dados": disconnects when the data module
    // and its connection exist. May raise.
    virtual void Desconectar() = 0;
};
