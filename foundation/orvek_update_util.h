// TOrvekUpdateUtil: install a service when it is missing and start it, in a
// bounded number of passes.
#pragma once

#include <string>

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
};
