// AbrirAjudaQt: the help file opener of the program, Qt's URL opener (the
// desktop's viewer for the file's kind).
#pragma once

#include <filesystem>
#include <string>

// Opens pArquivo as a file URL, with pFragmento as its fragment when not
// empty. False without a display (nothing can be shown) or when the desktop
// has no viewer for it. A QApplication is created on first use when there is
// none and a display is there. Returns without waiting for the viewer.
bool AbrirAjudaQt(const std::filesystem::path& pArquivo, const std::string& pFragmento);
