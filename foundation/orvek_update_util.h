// TOrvekUpdateUtil: install a service when it is missing and start it, in a
// bounded number of passes; and the words a program hands the updater.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/result.h"

class TOrvekUpdateUtil {
public:
    // Makes service pNomeServico, whose program is pExe (Windows-form or native
    // full path), run: installs it from pExe when it is not installed, then up
    // to 5 passes read its state (TManipularServicos::StatusServico) and pause
    // 200 ms, start it when it reads stopped, and end once it reads running; a
    // start given in the last pass is read back once more. Returns normally
    // when the service runs. Raises std::runtime_error with
    // "[IniciaServico]: Arquivo <pExe> não exite" when pExe does not exist (then
    // nothing is installed or started), or "[IniciaServico]: Não foi possível
    // iniciar o serviço, status atual: <state name>". Blocks (about 0.8 s for a
    // running service; each command is bounded by TTemposServico).
    static void IniciaServico(const std::string& pExe, const std::string& pNomeServico);

    // The version without its dots read as a whole number ("3.0.0.1" is 3001);
    // 0 when what is left is empty, holds anything but digits or is longer than
    // nine digits. Does no IO.
    static int32_t VersaoSemPontos(const std::string& pVersao);
    // The system the version-check API knows the updater by: "Orvek_Update",
    // with "13" appended from VersaoSemPontos 3000 on. Does no IO.
    static std::string NomeSistemaUpdater(const std::string& pVersao);
    // The updater's five words, each scrambled ("C"): today as dd/mm/yyyy, the
    // system name, the version, the service's name and its executable's file
    // name. Fails with the scrambler's reason (the key unusable). Does no IO
    // but reading the deployment settings for the key.
    static orvek::platform::Result<std::vector<std::string>> PalavrasAtualizador(
        orvek::platform::DateTime pHoje, const std::string& pSistema, const std::string& pVersao,
        const std::string& pNomeServico, const std::string& pExeServico);
};
