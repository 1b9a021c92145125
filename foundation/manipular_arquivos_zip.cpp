// ZIP routines over the platform's archive code: see manipular_arquivos_zip.h.
#include "foundation/manipular_arquivos_zip.h"

#include <filesystem>
#include <stdexcept>

#include "platform/file_operations.h"
#include "platform/win_path.h"
#include "platform/zip_archive.h"

namespace TManipularArquivos {
namespace fs = std::filesystem;

namespace {

// Packs and unpacks ZIP archives through the platform's archive code, turning each failure status
// into a std::runtime_error that starts with the routine's name in brackets. nativoOuErro does
// this for paths that can't be made native. Both unpacking routines share descompactar and differ
// only in how they choose the target folder. The bool results are true whenever a call returns at
// all.
fs::path nativoOuErro(const std::string& caminho, const std::string& rotina)
{
    auto nativo = orvek::platform::toNativePath(caminho);
    if (!nativo)
        throw std::runtime_error("[" + rotina + "] caminho inválido (não é absoluto): \"" + caminho + "\"");
    return *nativo;
}

void descompactar(const std::string& rotina, const std::string& zip, const std::string& pasta)
{
    const fs::path arquivo = nativoOuErro(zip, rotina);
    const fs::path destino = nativoOuErro(pasta, rotina);
    // The target is created before the archive is opened, so a bad archive can still leave a new
    // folder behind.
    if (const auto s = orvek::platform::fileOperations().createDirectories(destino); !s.ok())
        throw std::runtime_error("[" + rotina + "] " + zip + ": " + s.message());
    if (const auto s = orvek::platform::extractZip(arquivo, destino); !s.ok())
        throw std::runtime_error("[" + rotina + "] " + zip + " -> " + pasta + ": " + s.message());
}

// Delphi's ExtractFilePath: up to and including the last "\" (or ":").
std::string parteDaPasta(const std::string& nome)
{
    // For "C:\X\qualquer.txt" the last separator is at index 4, so the first 5 characters,
    // "C:\X\", are returned.
    const std::size_t barra = nome.find_last_of("\\/:");
    return barra == std::string::npos ? std::string() : nome.substr(0, barra + 1);
}

} // namespace

bool CompactarArquivo(const std::vector<std::string>& aFiles, const std::string& aZipNome)
{
    const fs::path zip = nativoOuErro(aZipNome, "CompactarArquivo");
    std::vector<fs::path> arquivos;
    // The dereference below relies on fileExists being true only for names that toNativePath can
    // convert.
    for (const std::string& nome : aFiles)
        if (orvek::platform::fileExists(nome))
            arquivos.push_back(*orvek::platform::toNativePath(nome));
    // This also runs with an empty list, which writes an archive without entries.
    if (const auto s = orvek::platform::createZip(zip, arquivos); !s.ok())
        throw std::runtime_error("[CompactarArquivo] " + aZipNome + ": " + s.message());
    return true;
}

bool DesCompactarAll(const std::string& pZipNome, const std::string& pPastaDestino)
{
    descompactar("DesCompactarAll", pZipNome, pPastaDestino);
    return true;
}

bool DesCompactarArquivo(const std::string& aZipNome, const std::string& aArquivoDestino, bool aCriarSubdirs)
{
    // With "C:\X\sub", true unpacks into "C:\X\sub" and false into "C:\X\".
    const std::string pasta = aCriarSubdirs ? aArquivoDestino : parteDaPasta(aArquivoDestino);
    descompactar("DesCompactarArquivo", aZipNome, pasta);
    return true;
}

} // namespace TManipularArquivos
