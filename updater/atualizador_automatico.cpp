// The update of a named service: see atualizador_automatico.h.
#include "updater/atualizador_automatico.h"

#include <utility>

TAtualizadorAutomatico::TAtualizadorAutomatico(std::string NomeSistema, std::string VersaoApp,
                                               std::string NomeServico, std::string ExeServico)
    : FNomeSistema(std::move(NomeSistema)), FVersaoApp(std::move(VersaoApp)),
      FNomeServico(std::move(NomeServico)), FExeServico(std::move(ExeServico))
{
}

bool TAtualizadorAutomatico::AtualizarVersao() { return false; }
