// TOrvekSistemasUpdateService: the update service object. Its timer runs one
// update cycle (Executar) per tick; each stage records its name in the
// settings' LocalProc, and every failure becomes the status report, logged
// and, as a rule, mailed. No exception leaves a tick.
//
// Life-cycle: created (timer disabled, 60000 ms) after the data module;
// ServiceStart arms the timer, so the first cycle runs 60 s after the start;
// each tick switches the timer off, runs the cycle and switches it on again,
// so the next cycle comes one interval ([Tempo] Minutos) after the end of the
// last one and cycles never overlap.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/date_time.h"
#include "platform/event_loop.h"
#include "update_service/ciclo_atualizacao.h"

class TOrvekSistemasUpdateService {
public:
    static constexpr const char* kNomeServico = "OrvekSistemasUpdateService";
    static constexpr const char* kPastaKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";
    static constexpr const char* kPastaLog = "C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\";
    static constexpr const char* kConfigDb = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.db";
    static constexpr const char* kConfigLog = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.log";
    static constexpr int kIntervaloInicialMs = 60000;

    // pCiclo is the stages' work and the log; it must outlive the object.
    // pAgora gives the current local date-time (tests fix it).
    TOrvekSistemasUpdateService(orvek::platform::EventLoop& pLoop, ICicloAtualizacao& pCiclo,
                                std::function<orvek::platform::DateTime()> pAgora = orvek::platform::nowDateTime);

    // The start handler: records the start moment, makes the log folder,
    // checks the deployment (settings the cycle needs, the scrambler key, the
    // kit and log folders writable, and that the stored CNPJ and SERVIDOR.INI's
    // user and password restore with that key), configures the data module, logs the
    // status report (not mailed) and enables the timer. Never raises. False
    // when the deployment check or the data module fails (the report is logged
    // and MotivoFalhaPartida says why).
    bool ServiceStart();
    // Why ServiceStart refused: its error lines, joined by "; ".
    std::string MotivoFalhaPartida() const;
    // The tick: disable the timer, run Executar, enable the timer again.
    void Timer1Timer();
    // Runs one update cycle; catches everything raised inside it.
    void Executar();
    // The status report: timer, folders, stage and error lines (CR LF between
    // lines, none after the last).
    std::string MontarLog() const;

    orvek::platform::Timer& Timer1() { return FTimer1; }
    orvek::platform::DateTime DataIni() const { return FDataIni; }

private:
    void LerConfiguracao();
    void ConfigurarDM();
    void GravarEstacao(orvek::platform::DateTime pDtIni, orvek::platform::DateTime pDtFin);
    void BuscaCNPJ_Princial();
    void AtualizaPDV();
    void AtualizaVeltra();
    void EnviarEstacao();
    void EstacaoGravaEnviado();
    void AtualizaPacotes();
    void GravarAtualizacaoBD(const std::string& pDescricao, const std::string& pExe, const std::string& pVersao,
                             orvek::platform::DateTime pData);
    // Counts a failed connection for the chosen database, may switch it, and
    // saves the settings; raises when Config.db cannot be copied aside.
    void RegistrarFalhaConexao();
    void Relatar(bool pEnviarEmail);
    void Etapa(const char* pNome);
    void ReportarErro(const std::string& pTag, const std::string& pMensagem);

    orvek::platform::Timer FTimer1;
    ICicloAtualizacao& FCiclo;
    std::function<orvek::platform::DateTime()> FAgora;
    orvek::platform::DateTime FDataIni = 0;
};
