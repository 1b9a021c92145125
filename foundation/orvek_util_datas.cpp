// The numeric date-time stamp and the local whole-hour offset: see orvek_util_datas.h.
#include "foundation/orvek_util_datas.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace {

// Delphi's range of date-times: 01/01/0001 to 31/12/9999 23:59:59.999.
constexpr double kMenorDataHora = -693593.0;
constexpr double kMaiorDataHora = 2958466.0;

std::string zeros(int pValor, std::size_t pLargura)
{
    std::string texto = std::to_string(pValor);
    if (texto.size() < pLargura)
        texto.insert(0, pLargura - texto.size(), '0');
    return texto;
}

} // namespace

std::string FormatarDataHora(const std::string& pFormato, orvek::platform::DateTime pDataHora)
{
    return orvek::platform::formatDateTime(pFormato, pDataHora);
}

std::string DataHoraNumerica(uint8_t mode, orvek::platform::DateTime value)
{
    try {
        if (!std::isfinite(value) || value <= kMenorDataHora - 1.0 || value >= kMaiorDataHora)
            throw std::invalid_argument("Data e hora inválidas: " + std::to_string(value));
        const orvek::platform::DateParts p = orvek::platform::decodeDateTime(value);
        switch (mode) {
        case 0:
            return zeros(p.year, 4) + zeros(p.month, 2) + zeros(p.day, 2) + zeros(p.hour, 2) + zeros(p.minute, 2) +
                   zeros(p.second, 2) + zeros(p.millisecond, 4);
        case 1:
            return zeros(p.year, 4) + zeros(p.month, 2) + zeros(p.day, 2);
        case 2:
            return zeros(p.year, 4) + zeros(p.month, 2);
        default:
            return "0";
        }
    } catch (const std::exception& erro) {
        throw std::runtime_error(erro.what());
    }
}

int32_t FusoHorarioLocal()
{
    tzset();
    // `timezone` is the standard time's offset in seconds west of UTC, which is
    // the Windows bias (UTC = local + bias) in seconds.
    const long biasMinutos = timezone / 60;
    return static_cast<int32_t>(biasMinutos / -60);
}
