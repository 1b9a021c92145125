// The configurator's file-system pickers: a folder, a file, a picture. They
// join the kit's TManipularArquivos routines in this program only (the other
// programs have no windows). Paths go in and out in Windows form.
#pragma once

#include <string>

namespace TManipularArquivos {

// Asks for an existing folder, starting at FDir. True with the folder in
// FPasta (Windows form, no trailing backslash added) when one was chosen;
// False on cancel, FPasta left alone. Blocks while the dialog is open.
bool SelecionarPasta(const std::string& FDir, std::string& FPasta);

// Asks for one file in FPasta. FArquivoSelecionado is cleared first. With a
// title the dialog reads FTitulo + " " + FExtensao and filters FTitulo|FExtensao;
// without one, "Arquivos do Tipo " + FExtensao. True when a file was chosen.
bool SelecionarArquivo(const std::string& FPasta, const std::string& FExtensao, std::string& FArquivoSelecionado,
                       const std::string& FTitulo);

// Asks for a picture file in FPasta (filtered by FExtensao when not empty,
// titled "Arquivos " + FExtensao). FArquivoSelecionado is cleared first. True
// when a file was chosen.
bool SelecionarImagem(const std::string& FPasta, const std::string& FExtensao, std::string& FArquivoSelecionado);

// The dialog's view of a Windows-form folder: its native path, or the root of
// the mapped drive when it does not exist. Does IO (existence only).
std::string PastaInicialNativa(const std::string& FDir);

// A native path chosen in a dialog in Windows form ("" for "").
std::string CaminhoEscolhido(const std::string& pNativo);

// "Arquivos do Tipo *.zip" or pTitulo + " " + pExtensao; the filter of a file
// dialog: "pTitulo (pExtensao)" or pExtensao alone. Text only.
std::string TituloSelecionarArquivo(const std::string& pExtensao, const std::string& pTitulo);
std::string FiltroSelecionarArquivo(const std::string& pExtensao, const std::string& pTitulo);

} // namespace TManipularArquivos
