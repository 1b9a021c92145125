// TLogErros: a list of error lines that a check fills, saves to a text file,
// loads back or gathers from the text files of a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TLogErros {
public:
    bool limparErros();
    bool InserirErro(const std::string& erro);
    bool InserirListaErros(const std::vector<std::string>& listaErros);
    int32_t Count() const { return int32_t(FListaErros.size()); }

    // The object's own list, not a copy.
    std::vector<std::string>& GetLog() { return FListaErros; }

    // Replaces the file `diretorio` (a file name) with one CRLF-ended line per
    // entry, UTF-8. False on any error, which is swallowed.
    bool SetLogEmTXT(const std::string& diretorio);

    // Appends the lines of the file `diretorio` when it exists (UTF-8, CP1252 or
    // UTF-16 with a byte-order mark); a missing file or a folder adds nothing.
    // A file that exists but cannot be read throws std::runtime_error naming it
    // (the list is left as it was).
    void CarregarLogDeTXT(const std::string& diretorio);
    std::vector<std::string>& GetLogDeTxt(const std::string& diretorio);

    // CarregarLogDeTXT on every "*.txt" of the folder (given without a final
    // backslash), in name order; its read error passes on.
    bool CarregarLogPastas(const std::string& diretorioPasta);

    // Deletes every "*.txt" file of the folder; what cannot be deleted (read-only,
    // in use) is passed over.
    void ApagarArquivosErrosDaPasta(const std::string& diretorio);

private:
    std::vector<std::string> FListaErros;
};
