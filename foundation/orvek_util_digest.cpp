// TOrvekUtil MD5, GUID and colour routines: see orvek_util_digest.h.
#include "foundation/orvek_util_digest.h"

#include <openssl/evp.h>
#include <uuid/uuid.h>

#include <memory>

#include "foundation/erro_conversao.h"
#include "platform/text_codec.h"

namespace TOrvekUtil {

namespace {

// Indexed by a half byte (0 to 15). MD5 and ColorToHex share it, so both write upper case.
constexpr char kHex[] = "0123456789ABCDEF";

// Gives -1 for a character that is no hexadecimal digit; HexToTColor turns that into its
// exception.
int valorHex(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

std::string MD5(const std::string& texto)
{
    std::string bytes;
    // Going through UTF-16 fixes how many "?" a character yields: "ç" gives one, an emoji stored
    // as a surrogate pair gives two. Hashing the UTF-8 bytes directly would give other digests.
    for (char16_t c : orvek::platform::utf8ToUtf16(texto))
        bytes += c < 0x80 ? static_cast<char>(c) : '?';

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    // A failed digest call gives "", which cannot be mistaken for a digest, since even empty text
    // hashes to 32 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &tamanho, EVP_md5(), nullptr) != 1)
        return {};
    std::string hex;
    for (unsigned int i = 0; i < tamanho; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::string GetGUID()
{
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters of GUID text and the terminating zero.
    char texto[37] = {};
    uuid_unparse_upper(id, texto);
    return "{" + std::string(texto) + "}";
}

std::string ColorToHex(TColor Color)
{
    const auto valor = static_cast<uint32_t>(Color);
    std::string hex;
    // Lowest byte first, because red is stored there: 0x00123456 gives "563412".
    for (int deslocamento : {0, 8, 16}) {
        const unsigned byte = (valor >> deslocamento) & 0xFF;
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

TColor HexToTColor(const std::string& sColor)
{
    const std::u16string texto = orvek::platform::utf8ToUtf16(sColor);
    TColor cor = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t inicio = 2 * k;
        // substr throws std::out_of_range when its start lies past the end, so a short text gets
        // an empty pair here and reaches the EConvertError below.
        const std::u16string_view par =
            inicio < texto.size() ? std::u16string_view(texto).substr(inicio, 2) : std::u16string_view();
        if (par.empty())
            throw EConvertError("'$' não é um valor hexadecimal válido (cor '" + sColor + "')");
        int valor = 0;
        // A single leftover digit counts as the low one: with "0102F" the last pair is "F" and
        // blue becomes 15, not 240.
        for (char16_t c : par) {
            const int digito = valorHex(c);
            if (digito < 0)
                throw EConvertError("'$" + orvek::platform::utf16ToUtf8(par) +
                                    "' não é um valor hexadecimal válido (cor '" + sColor + "')");
            valor = valor * 16 + digito;
        }
        // The first pair goes to the low byte: "FF8000" gives 0xFF + (0x80 << 8) + 0, which is
        // 0x0080FF.
        cor += valor << (8 * k);
    }
    return cor;
}

} // namespace TOrvekUtil
