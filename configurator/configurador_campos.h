// The settings window's rules without its widgets: the package folder found
// from the two product folders, and the validation of the fields. Paths are
// Windows-form texts; files are probed below ORVEK_ROOT.
#pragma once

#include <string>
#include <vector>

// What the settings window shows, as typed.
struct TCamposConfigurador {
    int Origem = 0; // 0 Internet, 1 local network
    int Banco = 0;  // 0 PostgreSQL, 1 SQLite
    std::string CNPJ;
    std::string PathVeltra;
    std::string PathPDV;
};

struct TValidacaoCampos {
    std::vector<std::string> Mensagens; // in order; empty when the fields pass
    bool LimparPathVeltra = false;      // a network path was refused there
    bool LimparPathPDV = false;
    bool Valido() const { return Mensagens.empty(); }
};

namespace TConfiguradorCampos {

// pTexto trimmed, with a final backslash when it is not empty and has none.
std::string FimComBarra(const std::string& pTexto);
// True when the text begins with two backslashes (a network path).
bool CaminhoRede(const std::string& pTexto);

// The back-office folder (ended with a backslash) + "PROGRAMS\SERVIDOR.INI".
std::string CaminhoServidorIni(const std::string& pPathVeltra);
// The point-of-sale folder (ended with a backslash) + "DATA\PDV.INI".
std::string CaminhoPDVIni(const std::string& pPathPDV);

// The package folder of the back-office server: the [Servidor] Path of the
// back-office SERVIDOR.INI, or the RETAGUARDA_PATH that the point-of-sale
// PDV.INI names, + "UPDATEPACK\"; "" when neither file is there. Sets
// pServidorIni to a SERVIDOR.INI it finds; never clears it. Reads files only.
std::string BuscarCaminhoAtualizacao(const std::string& pPathVeltra, const std::string& pPathPDV,
                                     std::string& pServidorIni);

// The field checks, every message in order. A network path stops the checks
// at once with what was collected so far. Reads files only.
TValidacaoCampos ValidarCampos(const TCamposConfigurador& pCampos);

} // namespace TConfiguradorCampos
