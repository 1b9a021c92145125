// TExecuteSistema: see execute_sistema.h.
#include "updater/execute_sistema.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/instance_lock.h"
#include "platform/process_table.h"
#include "platform/text_case.h"
#include "platform/x11_window_search.h"

namespace {

std::string NomeProprio()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
}

// The lock that makes this process the instance a later one finds, kept for
// the life of the process, as the named mutex was.
std::mutex gGuardaInstancia;
std::unique_ptr<orvek::platform::InstanceLock> gInstancia;

} // namespace

void TExecuteSistema::ManterInstancia(std::unique_ptr<orvek::platform::InstanceLock> pInstancia)
{
    const std::lock_guard<std::mutex> trava(gGuardaInstancia);
    if (pInstancia && pInstancia->acquired())
        gInstancia = std::move(pInstancia);
}

bool TExecuteSistema::AplicativoEmUso(const std::string& AppNome)
{
    if (!AppNome.empty())
        return orvek::platform::isWindowOfClassShown(AppNome);
    const std::lock_guard<std::mutex> trava(gGuardaInstancia);
    auto& instancia = gInstancia;
    if (instancia)
        return false;
    const std::string nome = NomeProprio();
    if (nome.empty())
        return false;
    auto tentativa = std::make_unique<orvek::platform::InstanceLock>(nome);
    if (tentativa->acquired()) {
        instancia = std::move(tentativa);
        return false;
    }
    return tentativa->outcome() == orvek::platform::InstanceLock::Outcome::kHeldElsewhere;
}

bool TExecuteSistema::ProcessoExiste(const std::string& pNomeExe)
{
    const std::string nome = pNomeExe.empty() ? NomeProprio() : pNomeExe;
    if (nome.empty())
        return false;
    bool achou = false;
    for (const auto& processo : orvek::platform::listProcesses()) {
        const std::string& imagem = processo.image();
        if (!imagem.empty() && (orvek::platform::equalsIgnoringCase(orvek::platform::fileNameOf(imagem), nome) ||
                                orvek::platform::equalsIgnoringCase(imagem, nome)))
            achou = true;
    }
    return achou;
}
