// TVersionamentoSistema: version lines, file version and file date of an executable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"

// An executable's version resource (VS_VERSIONINFO), found in the ELF section
// ".orvek_versioninfo" of the kit's own programs or in the resources of a PE
// file, and its last-write date. File names are Windows-form or native paths.
// Every read is bounds-checked: a missing, unreadable, truncated or lying file or
// resource gives the stated "nothing" value; nothing here raises.
class TVersionamentoSistema {
public:
    // The version lines of aFileName:
    // - ten lines "0" when the file does not exist;
    // - an empty list when it has no (readable) version resource;
    // - else the values of CompanyName, FileDescription, FileVersion,
    //   InternalName, LegalCopyright, OriginalFilename, ProductName,
    //   ProductVersion and Comments that the first translation's string table
    //   holds (missing keys add no line), then "Atributos: ..." when a flag is
    //   set, "Plataforma (OS): ..." and "Tipo de Arquivo: ..." from the fixed
    //   part, then the file's last-write time (local, two-second resolution) as
    //   dd/mm/yyyy hh:nn:ss (the date alone at midnight). When the translation
    //   or the fixed part cannot be read, the lines after it are left out but the
    //   date line still comes last.
    // The kit's programs give: name, "3.0.0.1", name, "3.0.0.1",
    // "Plataforma (OS): Win32 API", "Tipo de Arquivo: Aplicacao", date.
    static std::vector<std::string> GetVersao(const std::string& aFileName);

    // The fixed part's file version "a.b.c.d"; the running executable when
    // aFileName is blank after trimming (otherwise aFileName untrimmed). "" when
    // the file is missing, unreadable or has no valid version resource.
    static std::string VersaoEXE(const std::string& aFileName);

    // The running executable's version: line 2 of GetVersao trimmed, or line 5
    // trimmed when line 2 holds no digit. "" when the list is too short.
    static std::string RetornarVersao();

    // Line 3 of the running executable's GetVersao, untrimmed, when it is not
    // blank; otherwise (or when the list is too short) "".
    static std::string NomeSistema();

    // NomeSistema + " - Versão.: " + VersaoEXE of the running executable.
    static std::string RetornarNome_Versao();

    // The file's last-write time as local date-time, shifted to UTC-3 by the
    // computer's whole-hour standard offset (FusoHorarioLocal). 0 (the zero
    // date) when the file does not exist or cannot be read.
    static orvek::platform::DateTime RetornarDataExe(const std::string& pExe);

    // The four numbers of a version "a.b.c.d" (blanks around the text
    // ignored, each number 1 to 9 digits); nullopt for any other text. No IO.
    static std::optional<std::array<uint32_t, 4>> NumerosVersao(const std::string& pVersao);

    // True when both texts are the same version: the same four numbers
    // ("3.0.0.2 " and "3.0.0.02" are 3.0.0.2), or, where either is not four
    // numbers, the same text once trimmed. No IO.
    static bool MesmaVersao(const std::string& pVersaoA, const std::string& pVersaoB);

    // pVersao = VersaoEXE(pExe), pData = RetornarDataExe(pExe); always True.
    static bool RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao,
                                      orvek::platform::DateTime& pData);

private:
    friend struct TVersionamentoSistemaTeste;

    // The digits of a text, in order.
    static std::string SomenteDigitos(const std::string& pTexto);
    // RetornarVersao / NomeSistema over a given version list.
    static std::string VersaoDaLista(const std::vector<std::string>& pLinhas);
    static std::string NomeDaLista(const std::vector<std::string>& pLinhas);
};
