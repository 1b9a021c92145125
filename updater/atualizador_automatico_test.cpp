// Tests of TAtualizadorAutomatico.
#include "updater/atualizador_automatico.h"

#include <gtest/gtest.h>
