// A file's date, size and attributes: see manipular_arquivos_info.h.
#include "foundation/manipular_arquivos_info.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/file_operations.h"
#include "platform/win_path.h"

namespace TManipularArquivos {
namespace fs = std::filesystem;

namespace {

// The first four are single bits that codigoDe combines with OR. 999 is not a combination but a
// whole value, so it must be compared for equality and never tested bit by bit.
constexpr uint32_t kSomenteLeitura = 1, kOculto = 2, kDiretorio = 16, kArquivo = 32, kInexistente = 999;

orvek::platform::DateTime dataNula()
{
    // Worked out on the first call and kept. The literal is used only if the encoder yields no
    // value, so callers get a date in either case.
    static const orvek::platform::DateTime zero =
        orvek::platform::encodeDateTime({1, 1, 1, 0, 0, 0, 0}).value_or(-693593.0);
    return zero;
}

// The attribute code of an entry named pNome with status st.
uint32_t codigoDe(const struct stat& st, const std::string& pNome)
{
    // Folder and archive exclude each other; whatever is not a folder, special files included,
    // starts from 32.
    uint32_t codigo = S_ISDIR(st.st_mode) ? kDiretorio : kArquivo;
    // One write bit for owner, group or others is enough to count as writable. A plain file with
    // 0444 gives 32 + 1 = 33.
    if ((st.st_mode & 0222) == 0)
        codigo |= kSomenteLeitura;
    // "." and ".." name folders and are not hidden entries. A writable .oculto.log gives 32 + 2 =
    // 34.
    if (!pNome.empty() && pNome[0] == '.' && pNome != "." && pNome != "..")
        codigo |= kOculto;
    return codigo;
}

// Reads the attribute code; false when the entry is missing, errno set otherwise.
bool lerCodigo(const std::string& pNomeArquivo, uint32_t& codigo, int& erro)
{
    // Both outputs are set before the first return, so a caller that ignores the result still
    // reads 999.
    erro = 0;
    codigo = kInexistente;
    const auto caminho = orvek::platform::toNativePath(pNomeArquivo);
    if (!caminho)
        return true;
    struct stat st;
    if (::stat(caminho->c_str(), &st) != 0) {
        // These two codes mean that the entry or a folder on its way does not exist, which is an
        // answer and not an error. Another code is saved at once, before a later call can change
        // errno.
        if (errno != ENOENT && errno != ENOTDIR)
            erro = errno;
        return erro == 0;
    }
    codigo = codigoDe(st, caminho->filename().string());
    return true;
}

// Folders get the null date. For files the nanoseconds are added before the cast, so the clock
// keeps whatever fraction it can hold.
orvek::platform::DateTime dataDe(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return dataNula();
    const auto quando = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return orvek::platform::fromTimePoint(quando);
}

} // namespace

uint32_t CodigoAtributoArquivo(const std::string& pNomeArquivo)
{
    uint32_t codigo;
    int erro;
    // The result is ignored on purpose: an entry that cannot be examined reports 999, like a
    // missing one.
    lerCodigo(pNomeArquivo, codigo, erro);
    return codigo;
}

orvek::platform::DateTime UltimaAlteracao(const std::string& pNomeArquivo)
{
    const auto caminho = orvek::platform::toNativePath(pNomeArquivo);
    struct stat st;
    if (!caminho || ::stat(caminho->c_str(), &st) != 0)
        return dataNula();
    return dataDe(st);
}

int64_t TamanhoArquivo(const std::string& pNomeArquivo)
{
    const auto caminho = orvek::platform::toNativePath(pNomeArquivo);
    struct stat st;
    // Only regular files have a size here; a folder gives 0 rather than the size of its directory
    // entry.
    if (!caminho || ::stat(caminho->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return int64_t(st.st_size);
}

TInfoArquivo InfoArquivo(const std::string& pNomeArquivo)
{
    const auto caminho = orvek::platform::toNativePath(pNomeArquivo);
    struct stat st;
    if (!caminho || ::stat(caminho->c_str(), &st) != 0)
        return {dataNula(), 0, kInexistente};
    return {dataDe(st), S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0, codigoDe(st, caminho->filename().string())};
}

// A missing file goes through the conversion as 999; only a failed examination throws.
TAtribFiles GetAtributoArquivo(const std::string& pNomeArquivo)
{
    uint32_t codigo;
    int erro;
    if (!lerCodigo(pNomeArquivo, codigo, erro))
        throw std::runtime_error(std::string(std::strerror(erro)) + ": " + pNomeArquivo);
    return TAtributosConv::CodigoToAtributo(codigo);
}

bool MudarAtributoArquivo(const std::string& pNomeArquivo, TAtribFiles pAtributo)
{
    try {
        const auto caminho = orvek::platform::toNativePath(pNomeArquivo);
        struct stat st;
        if (!caminho || ::stat(caminho->c_str(), &st) != 0)
            return false;
        const uint32_t codigo = TAtributosConv::AtributoToCodigo(pAtributo);
        // Drops the file-type bits and keeps the permissions with the special bits, which setMode
        // then writes back.
        unsigned modo = st.st_mode & 07777;
        if (codigo != kInexistente) {
            // 0755 becomes 0555. The way back adds only the owner's bit, 0555 to 0755, and only
            // when no write bit is left, so a writable file keeps its mode.
            if (codigo & kSomenteLeitura)
                modo &= ~0222u;
            else if ((modo & 0222) == 0)
                modo |= 0200u;
        }
        auto& ops = orvek::platform::fileOperations();
        if (!ops.setMode(*caminho, modo).ok())
            return false;
        ops.pause(std::chrono::milliseconds(200));
        // Reading back decides the result: hidden depends on the name, so no mode change can bring
        // it about. A false here does not restore the former mode.
        return GetAtributoArquivo(pNomeArquivo) == pAtributo;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace TManipularArquivos
