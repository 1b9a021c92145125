// The update API's entity model: every entity class of the server's model with
// its table and members, as the JSON mapping knows them.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "update_service/api/api_entidades.h"

namespace ApiAtualizacao {

// The sixteen entity classes, the three the service uses first.
using TEntidadesModelo =
    std::tuple<TVersao_Pacote, TVersao_Sistema, TEmpresa_Estacao, TConfig, TDispositivo, TEmpresa_Acesso,
               TEmpresa_Complemento, TEmpresa_Parcela, TEmpresas, TLog_Acessos, TOs, TOs_Tarefas, TTarefas,
               TUsuario, TVersao_app, TVersao_Sistema_Log>;

// Calls pFuncao.template operator()<E>() for every class of TEntidadesModelo, in its order.
template <class F>
void ParaCadaEntidade(F&& pFuncao)
{
    [&]<class... E>(std::tuple<E...>*) { (pFuncao.template operator()<E>(), ...); }(
        static_cast<TEntidadesModelo*>(nullptr));
}

struct TMembroRegistrado {
    std::string Propriedade;   // the JSON member's name
    std::string Coluna;
    int Comprimento = 0;       // declared length, 0 for none
    std::string Referencia;    // the referred class of a reference, "" otherwise
    bool operator==(const TMembroRegistrado&) const = default;
};

struct TEntidadeRegistrada {
    std::string Classe;
    std::string Tabela;
    std::vector<TMembroRegistrado> Membros;   // in declaration order
};

// The registration of every class of TEntidadesModelo, in its order. Does no IO.
const std::vector<TEntidadeRegistrada>& EntidadesRegistradas();

} // namespace ApiAtualizacao
