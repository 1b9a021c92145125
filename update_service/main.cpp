// OrvekUpdateService.exe: the update service program. The stages' modules
// (with the data module) come first, then the service object, then the host.
#include <memory>

#include "foundation/maquina_util.h"
#include "foundation/orvek_update_config.h"
#include "foundation/robo_log.h"
#include "platform/service_host.h"
#include "update_service/ciclo_atualizacao_kit.h"
#include "update_service/orvek_sistemas_update_service.h"

// Puts the cycle, the service and the host together, then hands control to the host. The first
// callback builds the service on the host's event loop and starts it; the second gives the refusal
// reason, or an empty text when no service was created.
int main(int argc, char** argv)
{
    TCicloAtualizacaoKit ciclo;
    std::unique_ptr<TOrvekSistemasUpdateService> servico;
    orvek::platform::ServiceHost host({TOrvekSistemasUpdateService::kNomeServico,
                                       TOrvekSistemasUpdateService::kNomeServico,
                                       [&](orvek::platform::EventLoop& loop) {
                                           servico = std::make_unique<TOrvekSistemasUpdateService>(loop, ciclo);
                                           return servico->ServiceStart();
                                       },
                                       [&] { return servico ? servico->MotivoFalhaPartida() : std::string(); }});
    const int codigo = host.main(argc, argv);
    // Locals are destroyed in reverse order, so left to scope exit the service would outlive host.
    // Resetting it here removes its timer first.
    servico.reset();
    ExtraTextoLogEmail.clear();
    TMaquinaUtil::FreeMaquina();
    TOrvek_UpdateConfig::ReleaseInstance();
    return codigo;
}
