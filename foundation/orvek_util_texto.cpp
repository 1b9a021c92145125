// TOrvekUtil text and number routines: see orvek_util_texto.h.
#include "foundation/orvek_util_texto.h"

#include "platform/date_time.h"
#include "platform/text_case.h"
#include "platform/text_codec.h"
#include "platform/text_replace.h"
#include "platform/text_trim.h"

namespace TOrvekUtil {

namespace {

using orvek::platform::asciiUpper;
using orvek::platform::replacedAll;
using orvek::platform::utf16ToUtf8;
using orvek::platform::utf8ToUtf16;

} // namespace

int32_t LocateStringList(const std::vector<std::string>& Lista, const std::string& pStr, TModeBusca pBusca)
{
    // The search text is upper-cased once, before the loop; the items are converted one at a time,
    // so those after a match cost nothing.
    const std::string procurado = asciiUpper(pStr);
    for (std::size_t i = 0; i < Lista.size(); ++i) {
        const std::string item = asciiUpper(Lista[i]);
        // compare() clamps its range to the item's end, so an item shorter than the search text is
        // unequal and does not throw. An empty text compares equal here, while find() would report
        // it at position 0, hence the explicit test for it in the other mode.
        const bool casa = pBusca == TModeBusca::tmLike
                              ? item.compare(0, procurado.size(), procurado) == 0
                              : !procurado.empty() && item.find(procurado) != std::string::npos;
        if (casa)
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::string RemoveEspaco(const std::string& Pstr, const std::string& pQuantosEspacos)
{
    // A single blank replaced by a blank would never end; every other pattern
    // either shrinks the text or vanishes after one pass.
    if (pQuantosEspacos.empty() || pQuantosEspacos == " ")
        return Pstr;
    std::string texto = Pstr;
    // One pass can leave new matches behind. Five blanks with a pattern of two become 3, then 2,
    // then 1, and the loop ends.
    while (texto.find(pQuantosEspacos) != std::string::npos)
        texto = replacedAll(texto, pQuantosEspacos, " ");
    return texto;
}

std::string RetiraBarraUltimoDigito(const std::string& pString)
{
    // Trimming comes first because trailing blanks would hide the bar.
    std::string texto = orvek::platform::trimmed(pString);
    // The empty test must precede back(), which is undefined on an empty string. Just one bar
    // goes, so two at the end leave one.
    if (!texto.empty() && (texto.back() == '\\' || texto.back() == '/'))
        texto.pop_back();
    return texto;
}

std::string InsereBarraUltimoDigito(const std::string& pString)
{
    // A final "/" does not count as a bar here: "a/" becomes "a/\".
    if (!pString.empty() && pString.back() == '\\')
        return pString;
    return pString + '\\';
}

std::string strQuebraLinha() { return "#13#10"; }

std::string QuebraLinha() { return "\r"; }

// The bytes of a multi-byte UTF-8 character all lie outside this range, so the callers can walk a
// text byte by byte without taking part of a letter for a digit.
bool CharIsNum(char C) { return C >= '0' && C <= '9'; }

std::string OnlyNumber(const std::string& aValue)
{
    std::string digitos;
    for (char c : aValue)
        if (CharIsNum(c))
            digitos += c;
    return digitos;
}

std::string OnlyNumberNoEmpty(const std::string& aValue)
{
    const std::string digitos = OnlyNumber(aValue);
    return digitos.empty() ? "0" : digitos;
}

std::string OnlyDecimalNoEmpty(const std::string& aValue)
{
    std::string saida;
    // Signs and thousands points are dropped with the rest: "-1.234,56" becomes "1234,56".
    for (char c : aValue)
        if (CharIsNum(c) || c == orvek::platform::kDecimalSeparator)
            saida += c;
    return saida.empty() ? "0" : saida;
}

std::string Mascara(const std::string& edt, const std::string& str)
{
    std::u16string valor = utf8ToUtf16(edt);
    const std::u16string mascara = utf8ToUtf16(str);
    // The count is fixed before any edit, so inserted literals do not extend the walk. With 14
    // digits, a literal at index 15 of the mask is not reached.
    const std::size_t n = valor.size();
    const auto ehDigito = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= mascara.size())
            break; // nothing of the mask is left to put in
        // The length is tested again at each position. For "a1" under "9", 2 equals 1 + 1, so the
        // "a" goes and "1" remains. The test of i is needed because a deletion can leave the value
        // shorter than n.
        if (mascara[i] == u'9' && i < valor.size() && !ehDigito(valor[i]) && valor.size() == mascara.size() + 1)
            valor.erase(i, 1);
        // The insertion pushes the digit to i + 1, where the next turn meets it. "12345678" under
        // "99999-999" gets its dash at index 5 and becomes "12345-678".
        if (mascara[i] != u'9' && i < valor.size() && ehDigito(valor[i]))
            valor.insert(i, 1, mascara[i]);
    }
    return utf16ToUtf8(valor);
}

int32_t iif(bool AValue, int32_t ATrue, int32_t AFalse) { return AValue ? ATrue : AFalse; }
int64_t iif(bool AValue, int64_t ATrue, int64_t AFalse) { return AValue ? ATrue : AFalse; }
double iif(bool AValue, double ATrue, double AFalse) { return AValue ? ATrue : AFalse; }

std::string iif(bool AValue, const std::string& ATrue, const std::string& AFalse) { return AValue ? ATrue : AFalse; }

// String literals match this overload directly, ahead of the std::string one, which needs a
// conversion.
std::string iif(bool AValue, const char* ATrue, const char* AFalse)
{
    const char* const escolhido = AValue ? ATrue : AFalse;
    // Building a std::string from a null pointer is undefined, so a null choice gives "".
    return escolhido ? std::string(escolhido) : std::string();
}

std::string iif(bool AValue, const orvek::platform::DbValue& ATrue, const orvek::platform::DbValue& AFalse)
{
    return orvek::platform::valueAsString(AValue ? ATrue : AFalse);
}

bool StringInSet(const std::string& S, const std::vector<std::string>& StringSet)
{
    for (const std::string& elemento : StringSet)
        if (elemento == S)
            return true;
    return false;
}

std::string PreencheStrEsquerda(const std::string& pTexto, char16_t pStrIns, int32_t pQtRepeticoes, int32_t Limite)
{
    // This must come before the cast below, where a negative limit would turn into a huge one and
    // cut nothing.
    if (Limite <= 0)
        return {};
    std::u16string todo(pQtRepeticoes > 0 ? static_cast<std::size_t>(pQtRepeticoes) : 0, pStrIns);
    todo += utf8ToUtf16(pTexto);
    const auto limite = static_cast<std::size_t>(Limite);
    // Cutting at the front removes the filling first and then the text itself: "0007" with limit 2
    // gives "07", and "123" without filling gives "23".
    if (todo.size() > limite)
        todo.erase(0, todo.size() - limite);
    return utf16ToUtf8(todo);
}

std::string StrZerosEsquerda(const std::string& pTexto, int32_t pQtde)
{
    // The length is taken in UTF-16 codes, not bytes: "ção" counts 3 though it has 5 bytes, so a
    // width of 4 adds one zero.
    const std::size_t tamanho = utf8ToUtf16(pTexto).size();
    if (pQtde <= 0 || tamanho >= static_cast<std::size_t>(pQtde))
        return pTexto;
    return std::string(static_cast<std::size_t>(pQtde) - tamanho, '0') + pTexto;
}

void GetNumeroEndereco(std::string& pEndereco, std::string& pNumero)
{
    // The blank is part of the separator, so "Rua B,10" is not split.
    const std::size_t virgula = pEndereco.rfind(", ");
    if (virgula == std::string::npos)
        return;
    // pNumero has to be taken first, because the next assignment overwrites the text it is cut
    // from.
    pNumero = orvek::platform::trimmed(pEndereco.substr(virgula + 2));
    pEndereco = orvek::platform::trimmed(pEndereco.substr(0, virgula));
}

} // namespace TOrvekUtil
