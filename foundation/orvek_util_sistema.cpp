// TOrvekUtil system routines: see orvek_util_sistema.h.
#include "foundation/orvek_util_sistema.h"

#include "platform/event_log.h"
#include "platform/network_state.h"
#include "platform/printer_list.h"
#include "platform/text_codec.h"

namespace TOrvekUtil {
namespace {

// Upper case as the Portuguese user locale has it: ASCII and the Latin-1
// letters (à..þ but ÷), the ones printer names hold.
std::u16string maiusculas(const std::string& texto)
{
    // Decoding to UTF-16 first gives each accented Latin-1 letter one code, so one subtraction
    // changes its case: ã (0xE3) becomes Ã (0xC3).
    std::u16string s = orvek::platform::utf8ToUtf16(texto);
    for (char16_t& c : s) {
        // The ranges stop short of ÿ (0xFF) and skip ÷ (0xF7), because minus 32 would turn them
        // into ß and ×.
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c = static_cast<char16_t>(c - 32);
    }
    return s;
}

} // namespace

bool ExisteInternet() { return orvek::platform::isConnected(); }

void GravaRegistroEW(const std::string& Fonte, const std::string& Mensagem, TTipoRegistro Tipo)
{
    using orvek::platform::EventKind;
    // Any Tipo other than the two tested below is logged as information.
    EventKind kind = EventKind::kInformation;
    if (Tipo == TTipoRegistro::trWorning)
        kind = EventKind::kWarning;
    else if (Tipo == TTipoRegistro::trError)
        kind = EventKind::kError;
    orvek::platform::writeEventLog(Fonte, Mensagem, kind);
}

int32_t IndiceImpressora(const std::string& PrinterName, const std::vector<std::string>& pImpressoras)
{
    // An empty PrinterName is found at position 0 of any name, so it gives index 0 unless the list
    // is empty.
    const std::u16string procurado = maiusculas(PrinterName);
    for (size_t i = 0; i < pImpressoras.size(); ++i) {
        if (maiusculas(pImpressoras[i]).find(procurado) != std::u16string::npos)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t GetIndexPrinter(const std::string& PrinterName)
{
    const int32_t indice = IndiceImpressora(PrinterName, orvek::platform::listPrinters());
    if (indice >= 0)
        return indice;
    // The index belongs to the list read by this second call, which may differ from the first one.
    return IndiceImpressora(PrinterName, orvek::platform::listPrinters());
}

} // namespace TOrvekUtil
