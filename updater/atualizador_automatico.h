// TAtualizadorAutomatico: the update of a named service. It asks the
// version-check API for the published version, downloads and unpacks it into
// temp_api\ beside the updater, stops the service, swaps the staged files into
// the updater's folder with .old backups and starts the service again when it
// was running.
#pragma once

#include <optional>
#include <string>

#include "foundation/atualizacao_sistemas.h"

class TAtualizadorAutomatico {
public:
    TAtualizadorAutomatico(std::string NomeSistema, std::string VersaoApp, std::string NomeServico,
                           std::string ExeServico);

    // Runs the whole update; True when the files were swapped. Blocks.
    bool AtualizarVersao();

    std::string FNomeSistema;
    std::string FVersaoApp;
    std::string FNomeServico;
    std::string FExeServico;
    std::string FPathTrabalho;
    std::string FPathTemp;
    std::optional<TAtualizacaoSistemas> FAtualizacaoSistemas;
};
