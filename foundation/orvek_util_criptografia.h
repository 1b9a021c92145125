// TOrvekUtil: the reversible string scrambler that keeps values such as the
// CNPJ, database logins and the updater's arguments out of plain sight.
// It is a scramble under a shared key text, not a cipher.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace TOrvekUtil {

// Criptografia("C", clear) scrambles, Criptografia("D", scrambled) restores.
// Any other Acao, or an empty Senha, gives "". Never raises: a malformed
// scrambled text restores to some text. The key text is [Seguranca] Chave of the
// deployment settings; when it is missing or malformed the result is "" (use
// CriptografiaVerificada to learn why).
std::string Criptografia(const std::string& Acao, const std::string& Senha);

// As Criptografia, but fails with a message naming the deployment file and key
// when the key text is missing or malformed, and, for "C", when Senha holds a
// character the scramble cannot carry back (codes 0, 255 and above 255).
orvek::platform::Result<std::string> CriptografiaVerificada(const std::string& Acao, const std::string& Senha);

// What a stored scrambled value must be once restored.
enum class TValorRestaurado {
    vrTexto,     // printable: no control character, no code above 254
    vrDocumento  // a CNPJ (numeric or alphanumeric) or CPF with right check digits
};

// Restores pEmbaralhado ("" stays "") as CriptografiaVerificada("D") does and
// checks the result against pTipo. A key other than the one the value was
// scrambled with restores garbage: that, like a missing or malformed key, fails
// with a message naming pArquivo, [pSecao] pChave and saying that the key of
// the deployment settings does not match (never the restored text).
orvek::platform::Result<std::string> RestaurarConferido(const std::string& pEmbaralhado, TValorRestaurado pTipo,
                                                        const std::string& pArquivo, const std::string& pSecao,
                                                        const std::string& pChave);

// The key text as its 68 codes, or why it cannot be used.
orvek::platform::Result<std::u16string> ChaveCriptografia();

// The bare routines on UTF-16 text with an explicit key and start value, for
// callers that must control both (tests, tools). `pChave` must hold 68 codes.
std::u16string EmbaralharComChave(std::u16string_view pTexto, std::u16string_view pChave, uint8_t pInicio);
std::u16string RestaurarComChave(std::u16string_view pTexto, std::u16string_view pChave);

} // namespace TOrvekUtil
