// The string scrambler: see orvek_util_criptografia.h.
#include "foundation/orvek_util_criptografia.h"

#include <cctype>
#include <chrono>
#include <random>

#include "foundation/digitos_verificadores.h"
#include "platform/deploy_settings.h"
#include "platform/text_codec.h"

namespace TOrvekUtil {
namespace {

using orvek::platform::DeploySettings;
using orvek::platform::Result;
using orvek::platform::Status;

// Scrambles text into hexadecimal by chaining each character to the previous output and mixing in
// a repeating key, and undoes it by walking the same chain. Both public forms go through Executar,
// which checks the mode, loads the key, converts between UTF-8 and UTF-16 and calls one of the
// bare routines. The start value is drawn per call and written at the front, so restoring needs
// only the text and the key.
constexpr size_t kTamanhoChave = 68;

const char16_t kHex[] = u"0123456789ABCDEF";

// Writes the highest digit first and drops bits beyond `digits`: 122 in two digits gives 7, then
// 10, so "7A".
void appendHex(std::u16string& out, unsigned value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

// The hexadecimal value of `text`; 0 when it is empty or holds a non-hex digit.
unsigned hexOrZero(std::u16string_view text)
{
    if (text.empty())
        return 0;
    unsigned value = 0;
    for (char16_t c : text) {
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return 0;
        value = value * 16 + d;
    }
    return value;
}

// Key position: starts before 1, goes 1..68 and wraps to 1.
class PosicaoChave {
public:
    explicit PosicaoChave(std::u16string_view chave) : m_chave(chave) {}
    unsigned proximo()
    {
        // Position 0 exists only before the first call; after 68 the next is 1. The key must hold
        // 68 codes, which both callers check first.
        m_pos = (m_pos >= kTamanhoChave) ? 1 : m_pos + 1;
        return m_chave[m_pos - 1];
    }

private:
    // Only a view, so the key text must outlive this object.
    std::u16string_view m_chave;
    size_t m_pos = 0;
};

uint8_t sortearInicio()
{
    // Any source of 0..255 serves; the value travels inside the scrambled text.
    static thread_local std::mt19937 gerador(
        std::random_device{}() ^ unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Drawn as int because the standard does not allow uint8_t as the distribution's type.
    return uint8_t(std::uniform_int_distribution<int>(0, 255)(gerador));
}

} // namespace

std::u16string EmbaralharComChave(std::u16string_view pTexto, std::u16string_view pChave, uint8_t pInicio)
{
    std::u16string out;
    if (pTexto.empty() || pChave.size() != kTamanhoChave)
        return out;
    out.reserve(4 + 2 * pTexto.size());
    // Takes four digits although the start fits in two, so the scrambled text begins with "00".
    appendHex(out, pInicio, 4);
    PosicaoChave chave(pChave);
    unsigned anterior = pInicio;
    for (char16_t c : pTexto) {
        const unsigned m = (unsigned(c) + anterior) % 255; // 255, not 256: as the shared format has it
        const unsigned o = (m ^ chave.proximo()) & 0xFFFF;
        appendHex(out, o, 2);
        // The scrambled value, not the clear one, feeds the next step, so RestaurarComChave can
        // follow the chain from the text alone.
        anterior = o;
    }
    return out;
}

std::u16string RestaurarComChave(std::u16string_view pTexto, std::u16string_view pChave)
{
    std::u16string out;
    if (pTexto.empty() || pChave.size() != kTamanhoChave)
        return out;
    unsigned anterior = hexOrZero(pTexto.substr(0, 4));
    PosicaoChave chave(pChave);
    size_t lugar = 5; // 1-based place in the text
    // Runs at least once, so a text holding only a start value still gives one character.
    do {
        // A missing pair counts as 0; without the guard substr would raise on a short text.
        const std::u16string_view par = lugar - 1 < pTexto.size() ? pTexto.substr(lugar - 1, 2) : std::u16string_view();
        const unsigned v = hexOrZero(par);
        const unsigned d = v ^ chave.proximo();
        // Undoes the sum modulo 255. With start 100 and pair 66 (102), d is 102 xor 75 = 45, not
        // above 100, so the code is 45 + 255 - 100 = 200. When d equals the previous value the
        // result is 255, which is why a clear code 0 does not come back.
        const unsigned codigo = anterior < d ? d - anterior : d + 255 - anterior;
        out += char16_t(codigo & 0xFFFF);
        anterior = v;
        lugar += 2;
    } while (pTexto.size() > lugar);
    return out;
}

Result<std::u16string> ChaveCriptografia()
{
    auto texto = DeploySettings::required("Seguranca", "Chave");
    if (!texto)
        return texto.status();
    std::u16string chave = orvek::platform::utf8ToUtf16(*texto);
    const std::string onde = "\"" + DeploySettings::nativePath().string() + "\": [Seguranca] Chave";
    if (chave.size() != kTamanhoChave)
        return Status::error(onde + " deve ter 68 caracteres (tem " + std::to_string(chave.size()) + ")");
    // A code up to 255 keeps each xor result within two hex digits; a larger one would lose bits
    // in appendHex.
    for (char16_t c : chave)
        if (c == 0 || c > 255)
            return Status::error(onde + " tem um caractere fora de 1..255");
    return chave;
}

namespace {

// The two public forms differ only in whether "C" refuses the characters the
// scramble cannot carry back.
Result<std::string> Executar(const std::string& Acao, const std::string& Senha, bool pRecusarIrrecuperaveis)
{
    // Comes before the key is read, so an unknown mode or empty text gives "" even when the key is
    // unusable.
    if ((Acao != "C" && Acao != "D") || Senha.empty())
        return std::string();
    auto chave = ChaveCriptografia();
    if (!chave)
        return chave.status();
    const std::u16string texto = orvek::platform::utf8ToUtf16(Senha);
    if (Acao == "D")
        return orvek::platform::utf16ToUtf8(RestaurarComChave(texto, *chave));
    if (pRecusarIrrecuperaveis)
        for (char16_t c : texto)
            if (c == 0 || c >= 255)
                return Status::error("o valor tem um caractere que a criptografia não preserva (código " +
                                     std::to_string(unsigned(c)) + ")");
    // The fresh start value means that scrambling the same text twice usually gives different
    // results, so scrambled texts cannot be compared for equality.
    return orvek::platform::utf16ToUtf8(EmbaralharComChave(texto, *chave, sortearInicio()));
}

} // namespace

Result<std::string> CriptografiaVerificada(const std::string& Acao, const std::string& Senha)
{
    return Executar(Acao, Senha, true);
}

std::string Criptografia(const std::string& Acao, const std::string& Senha)
{
    // The reason for a failure is dropped here, so "" may mean an unusable key as well as an empty
    // input.
    return Executar(Acao, Senha, false).valueOr(std::string());
}

namespace {

// No C0 or C1 control character, no DEL, nothing the scramble could not have
// carried (255 and above).
bool Imprimivel(const std::u16string& pTexto)
{
    for (char16_t c : pTexto)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c >= 0xFF)
            return false;
    return true;
}

// The stored form the scramble writes: hexadecimal digits, a four-digit start
// of 0 to 255, then two digits a character. Anything else was never scrambled
// (a password written in the clear, a cut value) and restores to garbage.
bool FormaEmbaralhada(const std::string& pTexto)
{
    if (pTexto.size() < 6 || pTexto.size() % 2 != 0)
        return false;
    for (char c : pTexto)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return pTexto[0] == '0' && pTexto[1] == '0';
}

} // namespace

Result<std::string> RestaurarConferido(const std::string& pEmbaralhado, TValorRestaurado pTipo,
                                       const std::string& pArquivo, const std::string& pSecao, const std::string& pChave)
{
    const std::string onde = "\"" + pArquivo + "\": [" + pSecao + "] " + pChave;
    if (!pEmbaralhado.empty() && !FormaEmbaralhada(pEmbaralhado))
        return Status::error(onde + " não é um valor embaralhado (dígitos hexadecimais, 4 do início e 2 por "
                                    "caractere): nada foi restaurado");
    auto restaurado = CriptografiaVerificada("D", pEmbaralhado);
    if (!restaurado)
        return Status::error(onde + " não pode ser restaurado: " + restaurado.status().message());
    if (pEmbaralhado.empty())
        return restaurado;
    const bool confere = pTipo == TValorRestaurado::vrDocumento
                             ? TDigitosVerificadores::CNPJouCPF(*restaurado)
                             : Imprimivel(orvek::platform::utf8ToUtf16(*restaurado));
    if (!confere)
        return Status::error(onde + (pTipo == TValorRestaurado::vrDocumento ? " não restaura um CNPJ/CPF válido"
                                                                             : " não restaura um texto legível") +
                             ": a chave [Seguranca] Chave de \"" + DeploySettings::nativePath().string() +
                             "\" não confere com a que embaralhou o valor");
    return restaurado;
}

} // namespace TOrvekUtil
