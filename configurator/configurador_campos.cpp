// Package folder discovery and field validation of the settings window.
#include "configurator/configurador_campos.h"

#include "configurator/validacoes_documentos.h"
#include "foundation/orvek_util_ini.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace TConfiguradorCampos {

namespace {

const char* const kQuebra = "\r\n";
const char* const kVerifique = "Verifique se existe no caminho informado";
const char* const kCaminhoLocal = "Informe um caminho local neste computador";

// Blanks count as empty, so a field holding " " is treated like one never filled in.
bool Vazio(const std::string& pTexto) { return orvek::platform::trimmed(pTexto).empty(); }

// The back-office folder that a PDV.INI names, ended with a backslash.
std::string RetaguardaPath(const std::string& pPDVIni) {
    // A missing key reads as "", which stays "". The result is therefore either empty or ends with
    // a backslash, and callers append to it directly.
    return FimComBarra(TOrvekUtil::LerStringIni(pPDVIni, "GERAL", "RETAGUARDA_PATH", ""));
}

std::string NaoEncontrado(const std::string& pArquivo) {
    return "Arquivo (" + pArquivo + ") não encontrado" + kQuebra + kVerifique;
}

} // namespace

std::string FimComBarra(const std::string& pTexto) {
    std::string texto = orvek::platform::trimmed(pTexto);
    // " C:\X " becomes "C:\X\" and "C:\X\" stays as it is. Empty text must stay empty, or it would
    // turn into "\" and no longer count as unset.
    if (!texto.empty() && texto.back() != '\\')
        texto += '\\';
    return texto;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool CaminhoRede(const std::string& pTexto) { return pTexto.rfind("\\\\", 0) == 0; }

// A folder typed without its final backslash still gets one before the file
// name, so "C:\REZ7\VELTRA" finds "C:\REZ7\VELTRA\PROGRAMS\SERVIDOR.INI".
std::string CaminhoServidorIni(const std::string& pPathVeltra) {
    // An empty folder would give the relative "PROGRAMS\SERVIDOR.INI", so callers check for blank
    // text first.
    return FimComBarra(pPathVeltra) + "PROGRAMS\\SERVIDOR.INI";
}

std::string CaminhoPDVIni(const std::string& pPathPDV) { return FimComBarra(pPathPDV) + "DATA\\PDV.INI"; }

std::string BuscarCaminhoAtualizacao(const std::string& pPathVeltra, const std::string& pPathPDV,
                                     std::string& pServidorIni) {
    using orvek::platform::fileExists;
    // The back office wins; the point of sale is asked only when this folder is blank or its
    // SERVIDOR.INI is missing.
    if (!Vazio(pPathVeltra) && fileExists(CaminhoServidorIni(pPathVeltra))) {
        pServidorIni = CaminhoServidorIni(pPathVeltra);
        return FimComBarra(TOrvekUtil::LerStringIni(pServidorIni, "Servidor", "Path", "")) + "UPDATEPACK\\";
    }
    if (Vazio(pPathPDV))
        return "";
    const std::string pdvIni = CaminhoPDVIni(pPathPDV);
    if (!fileExists(pdvIni))
        return "";
    const std::string retaguarda = RetaguardaPath(pdvIni);
    // The blank check keeps a relative path from being probed. When nothing is found, the caller's
    // earlier value stays.
    if (!Vazio(retaguarda) && fileExists(retaguarda + "PROGRAMS\\SERVIDOR.INI"))
        pServidorIni = retaguarda + "PROGRAMS\\SERVIDOR.INI";
    // Returned whether or not SERVIDOR.INI was found, so a non-empty result doesn't prove that the
    // back office exists.
    return retaguarda + "UPDATEPACK\\";
}

TValidacaoCampos ValidarCampos(const TCamposConfigurador& pCampos) {
    using orvek::platform::fileExists;
    TValidacaoCampos resultado;
    auto& mensagens = resultado.Mensagens;
    const bool pg = pCampos.Banco == 0;

    // Only PostgreSQL demands a folder. With SQLite and both blank, this branch is entered but
    // neither inner block runs, so no folder message arises.
    if (!(pg && Vazio(pCampos.PathVeltra) && Vazio(pCampos.PathPDV))) {
        bool servidorEncontrado = false;
        if (!Vazio(pCampos.PathVeltra)) {
            // Tested before the file is looked up, so a network path is never probed. Returning
            // here also skips the CNPJ checks.
            if (CaminhoRede(pCampos.PathVeltra)) {
                mensagens.push_back(kCaminhoLocal);
                resultado.LimparPathVeltra = true;
                return resultado;
            }
            servidorEncontrado = fileExists(CaminhoServidorIni(pCampos.PathVeltra));
            if (!servidorEncontrado)
                mensagens.push_back(NaoEncontrado(CaminhoServidorIni(pCampos.PathVeltra)));
        }
        if (!Vazio(pCampos.PathPDV)) {
            // Unlike the first network check, this one may return with a message already
            // collected, that of a missing back-office file.
            if (CaminhoRede(pCampos.PathPDV)) {
                mensagens.push_back(kCaminhoLocal);
                resultado.LimparPathPDV = true;
                return resultado;
            }
            const std::string pdvIni = CaminhoPDVIni(pCampos.PathPDV);
            if (!fileExists(pdvIni)) {
                mensagens.push_back(NaoEncontrado(pdvIni));
            } else if (!servidorEncontrado) {
                // Checked only when the back office was not found directly. Without a
                // RETAGUARDA_PATH the name is just "PROGRAMS\SERVIDOR.INI", and the message shows
                // it that way.
                const std::string servidorIni = RetaguardaPath(pdvIni) + "PROGRAMS\\SERVIDOR.INI";
                if (!fileExists(servidorIni))
                    mensagens.push_back("Arquivo (" + servidorIni + ") não encontrado no RETAGUARDA_PATH do " +
                                        pdvIni + kQuebra + kVerifique);
            }
        }
    } else {
        mensagens.push_back("Informe o caminho do Veltra e ou PDV");
    }

    // This check and the next exclude each other: a blank CNPJ gives at most the first message, a
    // filled one at most the second. Under PostgreSQL a blank one passes.
    if (!pg && Vazio(pCampos.CNPJ))
        mensagens.push_back("Informe o CNPJ/CPF");
    if (!Vazio(pCampos.CNPJ) && !TValidacoesDocumentos::ValidarCNPJ_CPF(pCampos.CNPJ))
        mensagens.push_back("Informe um CNPJ/CPF válido");
    return resultado;
}

} // namespace TConfiguradorCampos
