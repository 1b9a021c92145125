// ORVEKFISCAL_DLL\OrvekFiscalServico.exe: the fiscal mail queue service
// program. The service object is made when the host starts the service; its
// timer then runs the queue passes on the host's loop.
#include <memory>

#include "fiscal_mail_service/conexao.h"
#include "fiscal_mail_service/orvek_fiscal_fila.h"
#include "foundation/maquina_util.h"
#include "platform/service_host.h"

int main(int argc, char** argv)
{
    std::unique_ptr<TOrvekFiscalFila> servico;
    orvek::platform::ServiceHost host({TOrvekFiscalFila::kNomeServico, TOrvekFiscalFila::kNomeServico,
                                       [&](orvek::platform::EventLoop& loop) {
                                           servico = std::make_unique<TOrvekFiscalFila>(loop);
                                           return servico->ServiceStart();
                                       },
                                       [&] { return servico ? servico->MotivoFalhaPartida() : std::string(); }});
    const int codigo = host.main(argc, argv);
    servico.reset();
    LiberarConexao();
    TMaquinaUtil::FreeMaquina();
    return codigo;
}
