// TVerificaProcesso: whether a program of a given executable name is running.
#pragma once

#include <string>

class TVerificaProcesso {
public:
    // True when at least one running process matches nomeExe. A process is
    // named by its image, the file its exe link points to (its first argument
    // only where the link cannot be read, as any starter may set that). It
    // matches when the file-name part of that name equals nomeExe, or when the
    // whole name equals it (a native path, or the Windows form of that path
    // under ORVEK_ROOT). Comparisons ignore the case of ASCII letters only; a
    // name without its extension, or a mere suffix of a path, does not match.
    // False when nothing matches or the process list cannot be read. Reads /proc.
    static bool Existe(const std::string& nomeExe);

    // True when one of the kit's own programs runs: a process whose image is
    // the file at pCaminhoPrograma (Windows form, mapped under ORVEK_ROOT, or
    // native; a replaced file, "... (deleted)", still counts) and that runs as
    // root or as this process's own user. A program of the same file name
    // elsewhere, a first argument that only names it, or another user's
    // process is not it. False for a relative or empty path. Reads /proc.
    static bool ExistePrograma(const std::string& pCaminhoPrograma);
};
