// EConvertError: a text that does not convert to the value asked for.
#pragma once

#include <stdexcept>
#include <string>

// Raised by the few routines whose contract lets a conversion error through
// (TOrvekUtil::AnsiDateStrToDate, TOrvekUtil::HexToTColor); what() names the
// text at fault.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& pMensagem) : std::runtime_error(pMensagem) {}
};
