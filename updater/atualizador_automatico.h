// TAtualizadorAutomatico: the update of a named service. It asks the
// version-check API for the published version, downloads the archive into
// temp_api\ beside the updater (emptied first) and unpacks it there, stops the
// service and waits for its process to end, swaps the staged files into the
// updater's folder with .old backups (TSubstituicaoArquivos) and starts the
// service again when it was running.
//
// A swap that fails is undone, so the folder is as it was; so is a swap after
// which the service, running before, does not run again: the old files come
// back and the service is started on them. Either is logged and mailed, as is
// every other failure (FFalhou). A run killed during the swap is put right by
// the next one, before it does anything.
//
// Before it stops the service, the run records on disk, beside its journal,
// that the service was running (TRegistroServicoAtualizacao; the
// configurator's kit update writes the same record before it stops the
// service and hands over), and before the swap the backup names it will make.
// While that record stands: a service it names as running is started again at
// the end of every run, whatever failed; its backups are never overwritten by
// a later swap, which gives its own backups stamped names instead. The record
// goes once a run ends with the service as it was and either its swap kept or
// no backup on record (a swap undone in full takes its own names off).
// The staging folder is emptied at the start and at the end of every run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/atualizacao_sistemas.h"
#include "foundation/manipular_servicos.h"
#include "foundation/registro_servico_atualizacao.h"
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

    // For a command line the updater refuses (another day's, say, after a
    // hand-over that crossed midnight), and for the self-update (its recovery
    // and its restart of the service it stopped): a service the record in
    // pPasta ("" for the program's own folder) names as running is started
    // again, and the record goes once it runs and names no backups. Logs a start that
    // fails. Never raises.
    static void RetomarServico(const std::string& pPasta = "");

    // After AtualizarVersao: True when it failed (the failure was logged with
    // mail); False when it succeeded or no version was published.
    bool FFalhou = false;

    std::string FNomeSistema;
    std::string FVersaoApp;
    std::string FNomeServico;  // "" touches no service
    std::string FExeServico;
    std::string FPathTrabalho;
    std::string FPathTemp;
    std::optional<TAtualizacaoSistemas> FAtualizacaoSistemas;

private:
    void Falhar(const std::string& pMensagem);
    bool Atualizar();
    bool NomesValidos();
    bool BuscarVersao();
    bool BaixarArquivo();
    bool Descompactar();
    // The bare names of the plain files directly in the staging folder, in
    // listing order; nullopt when the folder does not exist.
    std::optional<std::vector<std::string>> ListarArquivos();
    // The swap's items for the staged files; deletes staged ZIP files instead.
    std::vector<TItemSubstituicao> PlanejarItens(const std::vector<std::string>& pNomes);
    bool SubstituirArquivos(std::optional<TSubstituicaoArquivos>& pTroca);
    // Records the service's state, stops it and waits; False (logged) when the record cannot be written.
    bool PararServico();
    // The restart rule; True when the service runs afterwards or was not to be started.
    bool ReiniciarServico();
    // At the end of a run that did not reach the restart rule: a service that
    // was running is started again.
    void GarantirServico();
    std::string GravarRegistro();
    void Encerrar();
    std::string ArquivoBaixado() const;
    std::string Diario() const;

    TStatusServico FStatusInicial = TStatusServico::mErroDesconhecido;
    TStatusServico FUltimoStatus = TStatusServico::mErroDesconhecido;
    TRegistroServicoAtualizacao FRegistro;  // what this run keeps on disk
    bool FComRegistro = false;     // a record of this folder stands (read at the start or written by the run)
    bool FReiniciado = false;      // the restart rule ran
    bool FServicoComoAntes = true; // the service runs again when it ran before
    bool FTrocaMantida = false;    // this run's swap was kept
    std::size_t FBackupsHerdados = 0; // backups the record named when the run began
};
