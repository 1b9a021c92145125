// See localidade_kit.h.
#include "configurator/localidade_kit.h"

#include <clocale>

void FixarLocalidadeKit() {
    std::setlocale(LC_ALL, "C");
    // Characters stay UTF-8 where the system has that locale; "C" otherwise.
    std::setlocale(LC_CTYPE, "C.UTF-8");
}
