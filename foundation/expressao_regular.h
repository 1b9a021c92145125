// TExpressaoRegular: the named validation patterns and their PCRE2 matching.
#pragma once

#include <string>

class TExpressaoRegular {
public:
    // The pattern of the rule named pRegra (exact name, case counts: "CNPJCPF",
    // "ER1" ... "ER60", "VEMAIL"), or "" when no rule has that name. Does no IO.
    static std::string Validar(const std::string& pRegra);

    // True when the pattern of pRegra matches somewhere in pTexto (UTF-8), as
    // the e-mail check uses it. Patterns are compiled once per process, in
    // PCRE2's UTF mode. False for an unknown rule or a text that is no valid
    // UTF-8. Thread-safe.
    static bool Encontra(const std::string& pRegra, const std::string& pTexto);

    // As Encontra, but a match of length zero does not count (so "ER8" asks
    // for a run of 14 digits somewhere), as the document-number check uses it.
    static bool EncontraNaoVazio(const std::string& pRegra, const std::string& pTexto);

    // True when the pattern of pRegra can match the whole of pTexto (from its
    // first character to its last, any alternative). False as Encontra.
    static bool ConfereInteiro(const std::string& pRegra, const std::string& pTexto);
};
