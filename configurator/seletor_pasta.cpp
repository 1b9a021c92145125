// The folder picker of the program: the platform's folder dialog.
#include "configurator/seletor_pasta.h"

#include "configurator/manipular_arquivos_seletores.h"

bool TSeletorPastaDialogo::SelecionarPasta(const std::string& FDir, std::string& FPasta) {
    return TManipularArquivos::SelecionarPasta(FDir, FPasta);
}
