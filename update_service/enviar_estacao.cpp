// The station report: see enviar_estacao.h.
#include "update_service/enviar_estacao.h"

#include <stdexcept>

#include "foundation/maquina_util.h"
#include "foundation/versionamento_sistema.h"
#include "update_service/api/api_contratos.h"

// Assembles the station report and sends it to the update API. Entidade joins the inherited
// properties, which the caller must have filled beforehand, with the machine's identity and the
// service's version, both looked up when it is called. enviar checks the CNPJ first, then makes a
// client and posts that entity.
TEmpresa_Estacao TEnviarEstacao::Entidade() const
{
    const TMaquinaDados& maquina = TMaquinaUtil::Dados();
    TEmpresa_Estacao e;
    e.empresa_cnpj = empresa_cnpj;
    e.estacao = maquina.Estacao;
    e.dominio = maquina.Dominio;
    e.usuario = maquina.Usuario;
    e.iplocal = maquina.Iplocal;
    e.serialhd = maquina.SerialHD;
    e.WinVersao = maquina.WinVersao;
    e.appversao = TVersionamentoSistema::VersaoEXE("");
    e.versao_veltra = versao_veltra;
    e.dt_veltra = dt_veltra;
    e.versao_pdv = versao_pdv;
    e.dt_pdv = dt_pdv;
    e.config_ini = config_ini;
    e.config_origem = config_origem;
    e.config_banco = config_banco;
    e.config_veltra = config_veltra;
    e.config_pdv = config_pdv;
    e.config_tempo = config_tempo;
    e.config_servidor_ini = config_servidor_ini;
    e.config_pasta_atualiza = config_pasta_atualiza;
    e.dt_iniciado = dt_iniciado;
    return e;
}

void TEnviarEstacao::enviar() const
{
    // An empty CNPJ and one made only of spaces or tabs both give npos here, so neither gets as
    // far as a request.
    if (empresa_cnpj.find_first_not_of(" \t") == std::string::npos)
        throw std::runtime_error("Informe o CNPJ");
    TApiCliente cliente = ApiAtualizacao::NovoClienteEstacao();
    ApiAtualizacao::Emp(cliente)->EmpresaEstacao(Entidade());
}
