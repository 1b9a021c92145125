// Test helper: a value scrambled under the deployment's key with a fixed start
// value, so that what another key (ScopedOrvekRoot::setAnotherScramblerKey)
// restores it to is fixed too and never passes a check by chance.
#pragma once

#include <string>

#include "foundation/orvek_util_criptografia.h"
#include "platform/text_codec.h"

inline std::string EmbaralhadoFixo(const std::string& pClaro)
{
    return orvek::platform::utf16ToUtf8(TOrvekUtil::EmbaralharComChave(
        orvek::platform::utf8ToUtf16(pClaro), TOrvekUtil::ChaveCriptografia().valueOr(u""), 0));
}
