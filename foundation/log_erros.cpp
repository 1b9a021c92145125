// The error list: see log_erros.h.
#include "foundation/log_erros.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/file_mask.h"
#include "platform/file_operations.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace {
namespace fs = std::filesystem;

// The "*.txt" entries of a folder, sorted by name so the order is stable.
std::vector<fs::path> textFiles(const std::string& pasta)
{
    std::vector<fs::path> out;
    const auto dir = orvek::platform::toNativePath(pasta);
    // With an error code the file system calls report trouble without throwing, so a missing
    // folder gives an empty list.
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec))
        return out;
    // Matches by name alone, so a folder called x.txt is listed too; both callers leave it out
    // with their own regular-file test.
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec))
        if (orvek::platform::matchesWindowsMask(it->path().filename().string(), "*.txt"))
            out.push_back(it->path());
    // Directory iteration has no defined order. The comparison is by character code, which puts
    // B.TXT before a.txt.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

bool TLogErros::limparErros()
{
    FListaErros.clear();
    return true;
}

bool TLogErros::InserirErro(const std::string& erro)
{
    FListaErros.push_back(erro);
    return true;
}

bool TLogErros::InserirListaErros(const std::vector<std::string>& listaErros)
{
    FListaErros.insert(FListaErros.end(), listaErros.begin(), listaErros.end());
    return true;
}

bool TLogErros::SetLogEmTXT(const std::string& diretorio)
{
    const auto file = orvek::platform::toNativePath(diretorio);
    if (!file)
        return false;
    // Binary mode keeps the line ends exactly as written below. The file is created even when the
    // list is empty.
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const std::string& line : FListaErros)
        out << line << "\r\n";
    // Buffered output may fail only when it is flushed, so the stream is closed before its state
    // is judged.
    out.close();
    return !out.fail();
}

void TLogErros::CarregarLogDeTXT(const std::string& diretorio)
{
    const auto file = orvek::platform::toNativePath(diretorio);
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec))
        return;
    // A file that exists but cannot be read is the caller's error, not an empty list.
    auto falha = [&](int pErro) {
        return std::runtime_error("[CarregarLogDeTXT] não foi possível ler \"" + diretorio + "\": " +
                                  std::strerror(pErro));
    };
    // The owner closes the file on the throwing paths as well. A failed open leaves its reason in
    // errno for the message.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file->c_str(), "rb"), &std::fclose);
    if (!in)
        throw falha(errno);
    std::string bytes;
    char bloco[64 * 1024];
    for (size_t n; (n = std::fread(bloco, 1, sizeof bloco, in.get())) > 0;)
        bytes.append(bloco, n);
    // fread returns 0 both at the end and on an error, and ferror tells them apart. This comes
    // before the first push_back, which is what keeps the list unchanged on failure.
    if (std::ferror(in.get()))
        throw falha(errno != 0 ? errno : EIO);
    // Decoded whole before it is split, since in UTF-16 a line end is not a plain pair of CR and
    // LF bytes.
    const std::string text = orvek::platform::decodeText(bytes).text;
    size_t start = 0;
    while (start < text.size()) {
        const size_t pos = text.find_first_of("\r\n", start);
        if (pos == std::string::npos) {
            FListaErros.push_back(text.substr(start));
            break;
        }
        FListaErros.push_back(text.substr(start, pos - start));
        // CR LF counts as one line end, a lone CR or LF as one too. "a\r\n\r\nb" gives "a", "" and
        // "b", while a line end closing the text adds no empty entry.
        start = pos + ((text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1);
    }
}

std::vector<std::string>& TLogErros::GetLogDeTxt(const std::string& diretorio)
{
    CarregarLogDeTXT(diretorio);
    // Returns the whole list, including entries held before this load.
    return FListaErros;
}

bool TLogErros::CarregarLogPastas(const std::string& diretorioPasta)
{
    // If one file throws, the lines of the files before it stay in the list and the later ones are
    // not read.
    for (const fs::path& file : textFiles(diretorioPasta))
        CarregarLogDeTXT(file.string());
    return true;
}

void TLogErros::ApagarArquivosErrosDaPasta(const std::string& diretorio)
{
    for (const fs::path& file : textFiles(diretorio)) {
        std::error_code ec;
        if (fs::is_regular_file(file, ec))
            (void)orvek::platform::fileOperations().removeFile(file);
    }
}
