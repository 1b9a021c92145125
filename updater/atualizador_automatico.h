// TAtualizadorAutomatico: the update of a named service. It asks the
// version-check API for the published version, downloads the archive into
// temp_api\ beside the updater (emptied first) and unpacks it there, stops the
// service and waits for its process to end, swaps the staged files into the
// updater's folder with .old backups (TSubstituicaoArquivos) and starts the
// service again when it was running.
//
// A swap that fails is undone, so the folder is as it was; so is a swap after
// which the service, running before, does not run again: the old files come
// back and the service is started on them. Either is logged and mailed. A run
// killed during the swap is put right by the next one, before it does anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/atualizacao_sistemas.h"
#include "foundation/manipular_servicos.h"
#include "updater/substituicao_arquivos.h"

class TAtualizadorAutomatico {
public:
    static constexpr int kPassosParada = 120;
    // The swap's journal in the updater's folder; a run left by a kill is put
    // right from it by the next run, first of all.
    static constexpr const char* kDiario = "Troca_Servico.diario";

    // Stores the four texts; FPathTrabalho is the folder of the running
    // program (Windows-form when it lies under ORVEK_ROOT) with its trailing
    // separator, FPathTemp that + "temp_api" + the separator. Touches no file.
    TAtualizadorAutomatico(std::string NomeSistema, std::string VersaoApp, std::string NomeServico,
                           std::string ExeServico);

    // Runs the whole update; True when the files were swapped (and the
    // service, when it ran before, runs again). False when no version is
    // published, on any download, signature, unpack or swap failure, and when
    // the service or executable name is not a plain name (then nothing is run,
    // and the reason is logged). Never raises. Blocks: the stop wait alone may
    // last about 157 s.
    bool AtualizarVersao();

    std::string FNomeSistema;
    std::string FVersaoApp;
    std::string FNomeServico;  // "" touches no service
    std::string FExeServico;
    std::string FPathTrabalho;
    std::string FPathTemp;
    std::optional<TAtualizacaoSistemas> FAtualizacaoSistemas;

private:
    bool NomesValidos();
    bool BuscarVersao();
    bool BaixarArquivo();
    bool Descompactar();
    // The bare names of the plain files directly in the staging folder, in
    // listing order; nullopt when the folder does not exist.
    std::optional<std::vector<std::string>> ListarArquivos();
    // The swap's items for the staged files; deletes staged ZIP files instead.
    std::vector<TItemSubstituicao> PlanejarItens(const std::vector<std::string>& pNomes);
    std::string NomeBackupLivre(const std::string& pBase, const std::vector<std::string>& pTomados);
    bool SubstituirArquivos(std::optional<TSubstituicaoArquivos>& pTroca);
    bool PararServico();
    // The restart rule; True when the service runs afterwards or was not to be started.
    bool ReiniciarServico();
    std::string ArquivoBaixado() const;
    std::string Diario() const;

    TStatusServico FStatusInicial = TStatusServico::mErroDesconhecido;
    TStatusServico FUltimoStatus = TStatusServico::mErroDesconhecido;
};
