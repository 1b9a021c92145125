// TVersionamentoSistema: see versionamento_sistema.h.
#include "foundation/versionamento_sistema.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/localizador_recurso_versao.h"
#include "foundation/orvek_util_datas.h"
#include "foundation/recurso_versao.h"
#include "platform/win_path.h"
#include "platform/text_trim.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::DateTime;

// The order here is the order of the lines in the version list. VersaoDaLista and NomeDaLista pick
// lines by position, so moving or adding a key changes what they return.
const char* const kChaves[] = {"CompanyName",      "FileDescription", "FileVersion",    "InternalName", "LegalCopyright",
                               "OriginalFilename", "ProductName",     "ProductVersion", "Comments"};

// The native file behind a name; the running executable for std::nullopt.
std::optional<fs::path> nativo(const std::optional<std::string>& pNome)
{
    // The calls that check the file and read its time follow this link, so both see the executable
    // itself.
    if (!pNome)
        return fs::path("/proc/self/exe");
    return orvek::platform::toNativePath(*pNome);
}

// False for a name with no native path, for a directory and for a file that cannot be examined.
// The error_code overload keeps the last case from raising.
bool existe(const std::optional<fs::path>& pArquivo)
{
    std::error_code erro;
    return pArquivo && fs::is_regular_file(*pArquivo, erro);
}

std::optional<TRecursoVersao> recurso(const std::string& pBloco) { return TRecursoVersao::Ler(pBloco); }

// The file's last-write time as local date-time; nullopt when unreadable.
std::optional<DateTime> dataLocal(const fs::path& pArquivo, bool pDoisSegundos)
{
    std::error_code erro;
    const auto quando = fs::last_write_time(pArquivo, erro);
    if (erro)
        return std::nullopt;
    // File times count on a clock with its own epoch, so they are converted to system time first,
    // then cast to the duration fromTimePoint is given.
    const auto sistema = std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(quando));
    DateTime valor = orvek::platform::fromTimePoint(sistema);
    if (pDoisSegundos) {
        // A packed (DOS) file time keeps even seconds only.
        orvek::platform::DateParts partes = orvek::platform::decodeDateTime(valor);
        // An odd second goes down to the even one before it: 10:20:31 becomes 10:20:30. Should the
        // parts fail to encode, the unrounded value is kept.
        partes.second -= partes.second % 2;
        partes.millisecond = 0;
        valor = orvek::platform::encodeDateTime(partes).value_or(valor);
    }
    return valor;
}

// Four upper-case hex digits with leading zeros, filled from the right: 0x04B0 gives "04B0". The
// zeros matter because the string table is looked up by its exact eight-digit name.
std::string hex4(uint16_t pValor)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string texto(4, '0');
    for (int i = 3; i >= 0; --i, pValor >>= 4)
        texto[i] = kHex[pValor & 0x0F];
    return texto;
}

std::string textoSistema(uint32_t pCodigo)
{
    // Whole values are matched, not their halves, so a combination not listed, such as 0x10004,
    // goes to the default and is shown in decimal as 65540.
    switch (pCodigo) {
    case 0: return "Desconhecido";
    case 4:
    case 0x40004: return "Win32 API";
    case 0x10000: return "MS-DOS";
    case 0x10001: return "16-bit Windows sob MS-DOS";
    case 0x20000: return "16-bit OS/2";
    case 0x30000: return "32-bit OS/2";
    case 0x40000: return "Windows NT";
    default: return "Fora do Padrão. Código: " + std::to_string(pCodigo);
    }
}

std::string textoTipo(uint32_t pTipo, uint32_t pSubtipo)
{
    static const char* const kDrivers[] = {"Desconhecido", "de Impressao", "de Teclado", "de Idioma", "de Vídeo",
                                           "de Mouse",     "de Rede",      "de Sistema", "Instalavel", "Multimida"};
    static const char* const kFontes[] = {"Desconhecida", "Raster", "Vetorial", "TrueType"};
    switch (pTipo) {
    case 0: return "Desconhecido";
    case 1: return "Aplicacao";
    case 2: return "Dynamic-Link Lib.";
    // The bound guards the array: subtype 4 gives "de Vídeo", while 12 leaves the text ending
    // after "Driver ". Fonts work the same way with four names.
    case 3: return std::string("Device driver - Driver ") + (pSubtipo < 10 ? kDrivers[pSubtipo] : "");
    case 4: return std::string("Fonte - Fonte ") + (pSubtipo < 4 ? kFontes[pSubtipo] : "");
    case 5: return "Virtual Device";
    case 7: return "Static-Link Lib.";
    default: return "";
    }
}

std::string textoFlags(uint32_t pFlags)
{
    std::string texto;
    // The names come out in this order, not in bit order, and each one ends in a space. Flags 3
    // give "*Debug* *Pre-Release Build* ", trailing space included.
    const std::pair<uint32_t, const char*> kFlags[] = {
        {1, "*Debug* "}, {32, "*Special Build* "}, {8, "*Private Build* "}, {2, "*Pre-Release Build* "}, {4, "*Patched* "}};
    for (const auto& [bit, nome] : kFlags)
        if (pFlags & bit)
            texto += nome;
    return texto;
}

std::vector<std::string> versaoDe(const std::optional<std::string>& pNome)
{
    const auto arquivo = nativo(pNome);
    // Ten "0" lines mean no such file, while the empty list below means a file without a version
    // resource. Callers can tell the two apart only by this.
    if (!existe(arquivo))
        return std::vector<std::string>(10, "0");
    const auto bloco = TLocalizadorRecursoVersao::LerDoArquivo(arquivo->string());
    if (!bloco)
        return {};

    std::vector<std::string> linhas;
    // Each level needs the one above it. Without a translation there is no table name, and the
    // lines of the fixed part are skipped as well, which leaves just the date.
    if (const auto lido = recurso(*bloco)) {
        if (const auto traducao = lido->PrimeiraTraducao()) {
            // The table name is the language followed by the code page: 0x0409 and 0x04B0 give
            // "040904B0".
            const std::string tabela = hex4(traducao->Idioma) + hex4(traducao->CodigoPagina);
            for (const char* chave : kChaves)
                if (const auto valor = lido->Texto(tabela, chave))
                    linhas.push_back(*valor);
            if (const auto fixa = lido->InfoFixa()) {
                if (const std::string flags = textoFlags(fixa->Flags); !flags.empty())
                    linhas.push_back("Atributos: " + flags);
                linhas.push_back("Plataforma (OS): " + textoSistema(fixa->SistemaOperacional));
                linhas.push_back("Tipo de Arquivo: " + textoTipo(fixa->TipoArquivo, fixa->SubtipoArquivo));
            }
        }
    }
    if (const auto data = dataLocal(*arquivo, true))
        linhas.push_back(orvek::platform::dateTimeToStr(*data));
    return linhas;
}

// Reads only the fixed part, so it still gives a version when the translation is missing and
// GetVersao can list no more than the date.
std::string versaoFixa(const std::optional<std::string>& pNome)
{
    const auto arquivo = nativo(pNome);
    if (!existe(arquivo))
        return {};
    const auto bloco = TLocalizadorRecursoVersao::LerDoArquivo(arquivo->string());
    if (!bloco)
        return {};
    const auto lido = recurso(*bloco);
    const auto fixa = lido ? lido->InfoFixa() : std::nullopt;
    if (!fixa)
        return {};
    return std::to_string(fixa->VersaoArquivoMS >> 16) + "." + std::to_string(fixa->VersaoArquivoMS & 0xFFFF) + "." +
           std::to_string(fixa->VersaoArquivoLS >> 16) + "." + std::to_string(fixa->VersaoArquivoLS & 0xFFFF);
}

// Trimming serves only to detect a blank name; any other name goes on with its spaces.
std::optional<std::string> nomeOuProprio(const std::string& pNome)
{
    if (orvek::platform::trimmed(pNome).empty())
        return std::nullopt;
    return pNome;
}

} // namespace

// The name always arrives as a set optional, so a blank one is looked up as a file and does not
// stand for the running executable, unlike in VersaoEXE.
std::vector<std::string> TVersionamentoSistema::GetVersao(const std::string& aFileName) { return versaoDe(aFileName); }

std::string TVersionamentoSistema::VersaoEXE(const std::string& aFileName)
{
    return versaoFixa(nomeOuProprio(aFileName));
}

std::string TVersionamentoSistema::SomenteDigitos(const std::string& pTexto)
{
    std::string digitos;
    for (char c : pTexto)
        if (c >= '0' && c <= '9')
            digitos += c;
    return digitos;
}

std::string TVersionamentoSistema::VersaoDaLista(const std::vector<std::string>& pLinhas)
{
    // Short lists give "" instead of an index error.
    if (pLinhas.size() < 2)
        return {};
    // Digits only decide whether the line counts as a version; the whole trimmed line is returned,
    // so "v2 beta" stays "v2 beta".
    if (!SomenteDigitos(pLinhas[1]).empty())
        return orvek::platform::trimmed(pLinhas[1]);
    return pLinhas.size() >= 5 ? orvek::platform::trimmed(pLinhas[4]) : std::string();
}

std::string TVersionamentoSistema::NomeDaLista(const std::vector<std::string>& pLinhas)
{
    if (pLinhas.size() < 3 || orvek::platform::trimmed(pLinhas[2]).empty())
        return {};
    return pLinhas[2];
}

// The executable is read again on every call; nothing is cached.
std::string TVersionamentoSistema::RetornarVersao() { return VersaoDaLista(versaoDe(std::nullopt)); }

std::string TVersionamentoSistema::NomeSistema() { return NomeDaLista(versaoDe(std::nullopt)); }

std::string TVersionamentoSistema::RetornarNome_Versao()
{
    return NomeSistema() + " - Versão.: " + versaoFixa(std::nullopt);
}

DateTime TVersionamentoSistema::RetornarDataExe(const std::string& pExe)
{
    const auto arquivo = orvek::platform::toNativePath(pExe);
    // Seconds are kept in full here, so this date can be one second later than the one in the
    // version list.
    const auto data = arquivo ? dataLocal(*arquivo, false) : std::nullopt;
    if (!data)
        return 0;
    const int32_t fuso = FusoHorarioLocal();
    if (fuso == -3)
        return *data;
    // Dates count in days, so hours are divided by 24. At UTC+1 a local 14:20:31 loses (1 + 3) /
    // 24 of a day and becomes 10:20:31; at UTC-4 the shift is negative and adds an hour.
    return *data - (fuso + 3) / 24.0;
}

bool TVersionamentoSistema::RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao, DateTime& pData)
{
    pVersao = VersaoEXE(pExe);
    pData = RetornarDataExe(pExe);
    // Failure shows only in the values: "" for the version and 0 for the date.
    return true;
}

std::optional<std::array<uint32_t, 4>> TVersionamentoSistema::NumerosVersao(const std::string& pVersao)
{
    std::array<uint32_t, 4> numeros{};
    size_t parte = 0;
    size_t digitos = 0;
    for (const char c : orvek::platform::trimmedView(pVersao)) {
        if (c == '.') {
            if (digitos == 0 || ++parte == numeros.size())
                return std::nullopt;
            digitos = 0;
        } else if (c >= '0' && c <= '9' && digitos < 9) {
            numeros[parte] = numeros[parte] * 10 + static_cast<uint32_t>(c - '0');
            ++digitos;
        } else {
            return std::nullopt;
        }
    }
    if (parte != numeros.size() - 1 || digitos == 0)
        return std::nullopt;
    return numeros;
}

bool TVersionamentoSistema::MesmaVersao(const std::string& pVersaoA, const std::string& pVersaoB)
{
    const auto a = NumerosVersao(pVersaoA);
    const auto b = NumerosVersao(pVersaoB);
    if (a && b)
        return *a == *b;
    return !a && !b && orvek::platform::trimmedView(pVersaoA) == orvek::platform::trimmedView(pVersaoB);
}
