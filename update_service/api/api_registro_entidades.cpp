// The update API's entity model: see api_registro_entidades.h.
#include "update_service/api/api_registro_entidades.h"

#include <type_traits>

namespace ApiAtualizacao {
namespace {

template <class T>
struct TAlvoReferencia {
    static std::string Nome() { return {}; }
};
template <class T>
struct TAlvoReferencia<TReferencia<T>> {
    static std::string Nome() { return T::kNome; }
};

template <class E>
TEntidadeRegistrada Registrar()
{
    TEntidadeRegistrada r{E::kNome, E::kTabela, {}};
    E entidade;
    E::Membros(entidade, [&r](const char* pMembro, const char* pColuna, int pComprimento, const auto& pCampo) {
        r.Membros.push_back(
            {pMembro, pColuna, pComprimento, TAlvoReferencia<std::decay_t<decltype(pCampo)>>::Nome()});
    });
    return r;
}

} // namespace

const std::vector<TEntidadeRegistrada>& EntidadesRegistradas()
{
    static const std::vector<TEntidadeRegistrada> registro = [] {
        std::vector<TEntidadeRegistrada> lista;
        ParaCadaEntidade([&lista]<class E>() { lista.push_back(Registrar<E>()); });
        return lista;
    }();
    return registro;
}

} // namespace ApiAtualizacao
