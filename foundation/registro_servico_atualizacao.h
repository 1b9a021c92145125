// TRegistroServicoAtualizacao: what an update of the kit's files must know
// again after a kill or a hand-over, kept on disk beside the updater's swap
// journal (Troca_Servico.servico in the updater's folder):
//   - the service the update stops and whether it was running before (the
//     configurator's kit update, which stops the service itself before it
//     hands over to the updater, writes the same record), so that whatever
//     happens afterwards, a service that was running runs again;
//   - the backup names the update's swap made or is about to make, which a
//     later run must never overwrite while the record stands.
// The record is written whole to a temporary name, synced and renamed over the
// old one, so a reader sees the old or the new record, never half of one.
// Every file operation goes through platform::fileOperations().
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

struct TRegistroServicoAtualizacao {
    static constexpr const char* kArquivo = "Troca_Servico.servico";

    std::string Servico;              // the service's name; "" when the update touches none
    bool Executando = false;          // it was running before the update stopped it
    std::vector<std::string> Backups; // bare names in the updater's folder

    // The record in pPasta (Windows-form or native, with or without its
    // trailing separator): nullopt when there is none. A file that is not a
    // record (another header, a name that is not a bare file name, too big) is
    // renamed to <name>.invalido and pErro tells why; nullopt then too.
    static std::optional<TRegistroServicoAtualizacao> Ler(const std::string& pPasta, std::string& pErro);

    // Writes this record into pPasta durably (see above). "" or the error.
    std::string Gravar(const std::string& pPasta) const;

    // Deletes the record of pPasta, when there is one. "" or the error.
    static std::string Apagar(const std::string& pPasta);

    // True when pNome is one of Backups, without regard to (ASCII) case.
    bool Protegido(const std::string& pNome) const;
    // Backups upper-cased (ASCII), for lookups over many names: a run over
    // many files stays linear.
    std::set<std::string> NomesProtegidos() const;
};
