// NomeArquivoSimples: whether a file or folder name taken from outside (the
// update API, a download address) is one plain name that stays where it is put.
#pragma once

#include <string>

// True when pNome is one plain name: not empty, no "\", "/" or ":" (so no
// folder, drive or stream part), not "." (the folder itself), no ".."
// anywhere (so never a step out of the folder), and no control character (codes 0 to 31 and 127). Anything
// else, blanks and letters of any script included, is accepted. Text only,
// no IO, never raises.
inline bool NomeArquivoSimples(const std::string& pNome)
{
    if (pNome.empty() || pNome == "." || pNome.find("..") != std::string::npos)
        return false;
    for (const char c : pNome) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '\\' || c == '/' || c == ':')
            return false;
    }
    return true;
}
