// Folder listings into TArquivo records: see manipular_arquivos_lista.h.
#include "foundation/manipular_arquivos_lista.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/manipular_arquivos_info.h"
#include "platform/file_mask.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"
#include "platform/text_case.h"

namespace TManipularArquivos {
namespace fs = std::filesystem;

namespace {

// Delphi's ExtractFileExt: from the last point, "" when there is none.
std::string extensao(const std::string& nome)
{
    const std::size_t ponto = nome.find_last_of('.');
    return ponto == std::string::npos ? std::string() : nome.substr(ponto);
}

} // namespace

bool Get_ListaPasta(const std::string& Pasta, const std::string& Extensao, std::vector<TArquivo>& ArqEncontrados)
{
    if (orvek::platform::trimmed(Extensao).empty())
        return false;
    const std::string mascara = Extensao == "*" ? std::string("*.*") : Extensao;
    try {
        std::string pasta = orvek::platform::trimmed(Pasta);
        if (!pasta.empty() && pasta.back() != '\\' && pasta.back() != '/')
            pasta += pasta.front() == '/' ? '/' : '\\'; // a native path keeps native separators
        // The mask may carry folder parts ("sub\*.log"), as a Windows search does.
        std::string completa = pasta + mascara;
        const std::size_t barra = completa.find_last_of("\\/");
        const std::string pastaBusca = barra == std::string::npos ? std::string() : completa.substr(0, barra + 1);
        const std::string mascaraNome = completa.substr(barra == std::string::npos ? 0 : barra + 1);

        const auto nativa = orvek::platform::toNativePath(pastaBusca);
        std::error_code ec;
        if (!nativa || !fs::is_directory(*nativa, ec))
            return true; // nothing found
        // Names only (a path object per file would cost its parts again).
        std::vector<std::pair<std::string, std::string>> encontrados; // (lower-case key, name)
        for (fs::directory_iterator it(*nativa, ec), end; !ec && it != end; it.increment(ec)) {
            std::string nome = it->path().filename().string();
            if (nome.empty() || nome[0] == '.' || !it->is_regular_file(ec))
                continue;
            if (orvek::platform::matchesWindowsMask(nome, mascaraNome))
                encontrados.emplace_back(orvek::platform::asciiLower(nome), std::move(nome));
        }
        if (ec)
            return false;
        // The order an NTFS folder gives: by name, ignoring case.
        std::sort(encontrados.begin(), encontrados.end());
        std::string base = nativa->string();
        if (!base.empty() && base.back() != '/')
            base += '/';
        for (const auto& [chave, nome] : encontrados) {
            const std::string caminho = base + nome;
            const std::string ext = extensao(nome);
            // Delphi's Pos of an empty text is 0: a name without extension
            // passes only through "*.*".
            if (mascara != "*.*" && (ext.empty() || Extensao.find(ext) == std::string::npos))
                continue;
            TArquivo arquivo;
            arquivo.Nome = nome;
            const TInfoArquivo info = InfoArquivo(caminho);
            arquivo.DataCriacao = info.Data;
            arquivo.Tamanho = double(info.Tamanho);
            arquivo.Atributo = TAtributosConv::CodigoToAtributo(info.Codigo);
            ArqEncontrados.push_back(std::move(arquivo));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int32_t Get_QuantidadeFilesPasta(const std::string& Pasta)
{
    try {
        std::vector<TArquivo> arquivos;
        Get_ListaPasta(Pasta, "*", arquivos);
        return int32_t(arquivos.size());
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace TManipularArquivos
