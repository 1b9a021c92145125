// The update cycle's text and file routines: see texto_ciclo.h.
#include "update_service/texto_ciclo.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/text_codec.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace fs = std::filesystem;

namespace TextoCiclo {

// Covers the update cycle's list text, name parts and file copying, with no state kept between
// calls. DefinirTexto and JuntarLinhas are a pair: the first cuts text into lines, the second
// joins them with CR LF, and LerTextoArquivo runs decoded bytes through both to make the line
// breaks uniform. Paths arrive in Windows form and are turned native just before file access. A
// failed read gives "", while a failed copy raises.
void DefinirTexto(std::vector<std::string>& pLista, const std::string& pTexto)
{
    pLista.clear();
    std::string linha;
    for (size_t i = 0; i < pTexto.size(); ++i) {
        const char c = pTexto[i];
        if (c == '\r' || c == '\n') {
            pLista.push_back(linha);
            linha.clear();
            // CR LF counts as one break; without the skip "a\r\nb" would give "a", "", "b".
            if (c == '\r' && i + 1 < pTexto.size() && pTexto[i + 1] == '\n')
                ++i;
        } else {
            linha += c;
        }
    }
    // Only a last line without a break is still pending here; after "a\r\n" linha is empty, so no
    // extra line is added.
    if (!linha.empty())
        pLista.push_back(linha);
}

std::string JuntarLinhas(const std::vector<std::string>& pLinhas)
{
    std::string texto;
    for (size_t i = 0; i < pLinhas.size(); ++i) {
        if (i > 0)
            texto += "\r\n";
        texto += pLinhas[i];
    }
    return texto;
}

std::string Aparar(const std::string& pTexto)
{
    return orvek::platform::trimmed(pTexto);
}

std::string NomeArquivo(const std::string& pCaminho)
{
    // The ':' covers drive-relative names: in "C:PDV.exe" p is 1, so the name is "PDV.exe" and
    // PastaArquivo gives "C:".
    const size_t p = pCaminho.find_last_of("\\:");
    return p == std::string::npos ? pCaminho : pCaminho.substr(p + 1);
}

std::string PastaArquivo(const std::string& pCaminho)
{
    const size_t p = pCaminho.find_last_of("\\:");
    return p == std::string::npos ? std::string() : pCaminho.substr(0, p + 1);
}

std::string LerTextoArquivo(const std::string& pArquivoWindows)
{
    auto nativo = orvek::platform::toNativePath(pArquivoWindows);
    if (!nativo)
        return std::string();
    std::ifstream in(*nativo, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> linhas;
    DefinirTexto(linhas, orvek::platform::decodeText(bytes.str()).text);
    return JuntarLinhas(linhas);
}

void CopiarSubstituindo(const std::string& pOrigem, const std::string& pDestino)
{
    auto origem = orvek::platform::toNativePath(pOrigem);
    auto destino = orvek::platform::toNativePath(pDestino);
    const std::string falha = "Não foi possível copiar \"" + pOrigem + "\" para \"" + pDestino + "\"";
    if (!origem || !destino)
        throw std::runtime_error(falha + ": caminho inválido");
    // The temporary file shares the destination's folder so that the rename stays within one file
    // system; the process id keeps two processes from writing the same one.
    const fs::path temporario = destino->parent_path() / ("." + destino->filename().string() + ".copia" +
                                                         std::to_string(::getpid()));
    std::error_code ec;
    fs::copy_file(*origem, temporario, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temporario, *destino, ec);
    if (ec) {
        std::error_code ignorado;
        // The removal reports into its own error_code, because ec still holds the reason used in
        // the message.
        fs::remove(temporario, ignorado);
        throw std::runtime_error(falha + ": " + ec.message());
    }
}

} // namespace TextoCiclo
