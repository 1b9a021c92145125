// TAtualizarVersaoAPP: the first stage of every update cycle. At most every
// 240 minutes it asks the version-check API whether a newer kit exists and, when
// one does and the updater is installed and idle, starts the updater with the
// five scrambled words of its command line. It never waits for the updater.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/date_time.h"

class TAtualizarVersaoAPP {
public:
    static constexpr const char* kUpdaterExe = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe";
    static constexpr const char* kPastaKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";
    static constexpr const char* kServicoExe = "OrvekUpdateService.exe";
    static constexpr double kIntervaloMinutos = 240;

    // What the step needs from the rest of the kit; each one is a seam for tests.
    struct Dependencias {
        std::function<orvek::platform::DateTime()> Agora;
        std::function<bool(const std::string& pArquivo)> ArquivoExiste;
        // True when the kit's program at that path runs (its image, as root or
        // as this user: a user's program of the same name is not it).
        std::function<bool(const std::string& pExe)> ProcessoExiste;
        // The service's own file version, "a.b.c.d", or "" without version information.
        std::function<std::string()> VersaoPropria;
        // True when the version-check API lists a version for the system; false
        // when the login fails or nothing is listed; throws on a failed query.
        std::function<bool(const std::string& pSistema, const std::string& pVersao)> ExisteAtualizacao;
        // Starts the program detached, with the argument vector and working
        // folder; returns "" on success or why the start failed.
        std::function<std::string(const std::string& pExe, const std::vector<std::string>& pArgs,
                                  const std::string& pPasta)>
            IniciarDesanexado;
        // Logs the cycle's status report for the current LocalProc and MsgErro
        // of the settings object; mailed when pEnviarEmail.
        std::function<void(bool pEnviarEmail)> RelatarStatus;
    };

    explicit TAtualizarVersaoAPP(Dependencias pDependencias);

    // Runs the step. Catches its own exceptions: they become the status report,
    // logged and mailed, with LocalProc prefixed by "[AtualizarVersaoAPP][ERRO] ".
    void AtualizarVersaoAPP();

    orvek::platform::DateTime DtUpdate() const { return FDtUpdate; }

private:
    Dependencias FDep;
    orvek::platform::DateTime FDtUpdate = 0;
};
