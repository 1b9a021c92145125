// Folder routines: see manipular_arquivos_pastas.h.
#include "foundation/manipular_arquivos_pastas.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/date_time.h"
#include "platform/file_operations.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace TManipularArquivos {
namespace fs = std::filesystem;
using orvek::platform::fileOperations;

namespace {

} // namespace

// Creates, renames and names folders given as Windows-form text. Routines that touch the disk
// first turn the text into a native path with toNativePath and skip the disk call when that gives
// nothing. The status of each disk call is dropped: CriarPasta and RenomearPasta look at the
// folders afterwards to decide their result. NomeArqLog builds on CriarSubPastaData, so asking for
// a log name also creates the day's folder.
bool CriarPasta(const std::string& pPathPasta, int32_t pTentativas)
{
    try {
        const int32_t passes = pTentativas < 1 ? 1 : pTentativas;
        // The check comes before each pass, so an existing folder costs no pause; the last pass
        // pauses too, so 3 failed passes take 900 ms.
        for (int32_t i = 0; i < passes && !orvek::platform::directoryExists(pPathPasta); ++i) {
            if (const auto pasta = orvek::platform::toNativePath(pPathPasta))
                (void)fileOperations().createDirectories(*pasta);
            fileOperations().pause(std::chrono::milliseconds(300));
        }
        return orvek::platform::directoryExists(pPathPasta);
    } catch (const std::exception&) {
        return false;
    }
}

bool RenomearPasta(const std::string& POld, const std::string& PNova)
{
    try {
        const auto antiga = orvek::platform::toNativePath(POld);
        const auto nova = orvek::platform::toNativePath(PNova);
        if (antiga && nova && orvek::platform::directoryExists(POld))
            (void)fileOperations().moveFile(*antiga, *nova);
    } catch (const std::exception&) {
        // the result below says what happened
    }
    // Only the final state counts: a refused move leaves POld in place and gives false.
    return !orvek::platform::directoryExists(POld) && orvek::platform::directoryExists(PNova);
}

std::string InsereBarraPasta(const std::string& aPasta)
{
    std::string pasta = orvek::platform::trimmed(aPasta);
    // The empty test must come first, because back() needs at least one character.
    if (pasta.empty() || pasta.back() != '\\')
        pasta += '\\';
    return pasta;
}

std::string CriarSubPastaData(const std::string& pPath)
{
    std::string pasta = orvek::platform::trimmed(pPath);
    // Unlike InsereBarraPasta, an empty path stays empty here, so the date text then stands alone.
    if (!pasta.empty() && pasta.back() != '\\')
        pasta += '\\';
    // The quoted backslashes are literal text in the format, and the last one ends the path.
    pasta += orvek::platform::formatDateTime("yyyy\"\\\"mm\"\\\"dd\"\\\"", orvek::platform::nowDateTime());
    if (const auto nativa = orvek::platform::toNativePath(pasta))
        (void)fileOperations().createDirectories(*nativa);
    return pasta;
}

std::string NomeArqLog(const std::string& pPath, const std::string& pAlias)
{
    const std::string pasta = CriarSubPastaData(pPath);
    // pasta already ends with a backslash, so the stamp (4+2+2+2+2+2+3 = 17 digits) follows
    // directly.
    return pasta + orvek::platform::formatDateTime("yyyymmddhhnnsszzz", orvek::platform::nowDateTime()) + pAlias + ".log";
}

std::string GetPastaTemp()
{
    const std::string pasta = "C:\\Windows\\Temp\\";
    if (const auto nativa = orvek::platform::toNativePath(pasta))
        (void)fileOperations().createDirectories(*nativa);
    return pasta;
}

std::string GetPastaWin32() { return "C:\\Windows\\System32"; }

} // namespace TManipularArquivos
