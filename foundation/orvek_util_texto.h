// TOrvekUtil: text and number routines (searches, trimming, digits, masks, padding).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/enumerado_geral.h"
#include "platform/database_value.h"

// Texts are UTF-8; where a rule counts characters, it counts UTF-16 codes, as
// the maker's programs do. "Blank" trimming removes the codes 0 to 32 at either
// end. Case-blind comparisons upper-case only the ASCII letters a to z. None of
// these routines does IO or raises.
namespace TOrvekUtil {

// Index of the first item of Lista that matches pStr ignoring case, or -1.
// tmLike: the item begins with pStr (an empty pStr matches the first item);
// tmExato: the item contains pStr anywhere (an empty pStr matches nothing).
int32_t LocateStringList(const std::vector<std::string>& Lista, const std::string& pStr, TModeBusca pBusca);

// Replaces every pQuantosEspacos in Pstr by one blank, again and again until
// none is left. An empty pQuantosEspacos, or one that is a single blank, leaves
// the text unchanged.
std::string RemoveEspaco(const std::string& Pstr, const std::string& pQuantosEspacos);

// The text trimmed; then without its last character when that is "\" or "/".
std::string RetiraBarraUltimoDigito(const std::string& pString);

// The text with "\" appended unless it already ends in "\" (no trimming).
std::string InsereBarraUltimoDigito(const std::string& pString);

// The six characters "#13#10" (not a line break).
std::string strQuebraLinha();

// One carriage return.
std::string QuebraLinha();

// True for "0" to "9" only.
bool CharIsNum(char C);

// The digits of aValue, in order ("" when none).
std::string OnlyNumber(const std::string& aValue);

// As OnlyNumber, but "0" when there are no digits.
std::string OnlyNumberNoEmpty(const std::string& aValue);

// The digits and decimal commas of aValue, in order; "0" when none is left.
std::string OnlyDecimalNoEmpty(const std::string& aValue);

// Puts the literals of mask str into the value edt, visiting the positions 1 to
// the value's starting length ("9" is a digit place, anything else a literal):
// a non-digit under a "9" is deleted when the value is exactly one longer than
// the mask; a digit under a literal gets the literal inserted before it.
// Positions beyond the mask's end change nothing.
std::string Mascara(const std::string& edt, const std::string& str);

// ATrue when AValue, else AFalse.
int32_t iif(bool AValue, int32_t ATrue, int32_t AFalse);
int64_t iif(bool AValue, int64_t ATrue, int64_t AFalse);
double iif(bool AValue, double ATrue, double AFalse);
std::string iif(bool AValue, const std::string& ATrue, const std::string& AFalse);
std::string iif(bool AValue, const char* ATrue, const char* AFalse);
// The chosen variant as text; a null gives "".
std::string iif(bool AValue, const orvek::platform::DbValue& ATrue, const orvek::platform::DbValue& AFalse);

// True when S equals one element exactly (case counts); False for no elements.
bool StringInSet(const std::string& S, const std::vector<std::string>& StringSet);

// pQtRepeticoes copies of pStrIns in front of pTexto, then the rightmost Limite
// characters of the whole ("" when Limite <= 0; all of it when shorter).
std::string PreencheStrEsquerda(const std::string& pTexto, char16_t pStrIns, int32_t pQtRepeticoes, int32_t Limite);

// pTexto with "0" in front until it is pQtde characters long; never cut.
std::string StrZerosEsquerda(const std::string& pTexto, int32_t pQtde);

// Splits an address at its last ", ": pNumero becomes the trimmed text after it,
// pEndereco the trimmed text before it. Without ", " neither changes.
void GetNumeroEndereco(std::string& pEndereco, std::string& pNumero);

} // namespace TOrvekUtil
