// The raw service state read: see servico.h.
#include "foundation/servico.h"

#include "platform/machine_info.h"
#include "platform/service_registry.h"
#include "platform/text_case.h"

// Answers state and process queries from the local service registry. A computer name is only
// compared with this machine's own; a different name, or an own name that cannot be read, gives -2
// before the registry is asked.
int32_t TServico::fncGetStatusWinService(const std::string& sWinService, const std::string& sComputerName)
{
    if (!sComputerName.empty()) {
        const auto local = orvek::platform::computerName();
        if (!local || !orvek::platform::equalsIgnoringCase(*local, sComputerName))
            return -2;
    }
    return static_cast<int32_t>(orvek::platform::ServiceRegistry::queryState(sWinService));
}

int32_t TServico::ProcessoServico(const std::string& sWinService)
{
    auto status = orvek::platform::ServiceRegistry::status(sWinService);
    // No status at all and a service without a process both come out as 0.
    return status ? status->pid : 0;
}
