// Orvek_Update.exe: the updater. Given the five scrambled words of its command
// line (today's date, system, version, service, service executable) it updates
// the named service; with another command line it does nothing yet.
#include <exception>
#include <string>

#include "foundation/orvek_util_criptografia.h"
#include "platform/date_time.h"
#include "updater/atualizador_automatico.h"

int main(int argc, char** argv)
{
    try {
        if (argc < 6)
            return 0;
        // Only a command line made today is taken; the words after the fifth are ignored.
        if (TOrvekUtil::Criptografia("D", argv[1]) != orvek::platform::dateToStr(orvek::platform::nowDateTime()))
            return 0;
        TAtualizadorAutomatico atualizador(TOrvekUtil::Criptografia("D", argv[2]), TOrvekUtil::Criptografia("D", argv[3]),
                                           TOrvekUtil::Criptografia("D", argv[4]), TOrvekUtil::Criptografia("D", argv[5]));
        (void)atualizador.AtualizarVersao();
    } catch (const std::exception&) {
    }
    return 0;
}
