// TManipularArquivos: the kit's file, folder and ZIP routines, all in one include.
#pragma once

#include "foundation/arquivo.h"
#include "foundation/manipular_arquivos_copia.h"
#include "foundation/manipular_arquivos_info.h"
#include "foundation/manipular_arquivos_lista.h"
#include "foundation/manipular_arquivos_pastas.h"
#include "foundation/manipular_arquivos_processos.h"
#include "foundation/manipular_arquivos_zip.h"
