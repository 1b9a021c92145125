// The opener of the program's help file: what shows a file with the desktop's
// viewer (Qt's URL opener in the program, a recorder in tests), and the page
// a file kind lets the viewer be told.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Opens the native file pArquivo with the desktop's viewer; pFragmento is the
// URL fragment that names the page ("" for none). True when the viewer was asked.
using TAbridorAjuda = std::function<bool(const std::filesystem::path& pArquivo, const std::string& pFragmento)>;

// Replaces the opener; returns the previous one. Without one (the default)
// nothing is opened.
TAbridorAjuda DefinirAbridorAjuda(TAbridorAjuda pAbridor);
// The opener now set (empty for none).
const TAbridorAjuda& AbridorAjuda();

// The fragment for page pPagina of pArquivo: "page=<n>" for a PDF file (the
// open parameter PDF viewers read) when pPagina is 1 or more, "" for every
// other kind, whose viewers take no page. Does no IO.
std::string FragmentoPaginaAjuda(const std::filesystem::path& pArquivo, int pPagina);
