// TAtualizacaoSistemas: one system's published version as the version-check
// API lists it (table AtualizacaoSistemas, identifier Id).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"

struct TAtualizacaoSistemas {
    static constexpr const char* kNome = "TAtualizacaoSistemas";
    static constexpr const char* kTabela = "AtualizacaoSistemas";

    std::int32_t Id = 0;                   // never inserted or updated by clients
    std::int32_t IDEmpresa = 0;            // the maker's company id
    std::optional<std::string> Sistema;    // system name
    std::optional<std::string> Versao;     // version text
    std::optional<std::string> UsuarioFTP; // user name for the download area
    std::optional<std::string> SenhaFTP;   // password for the download area
    std::optional<std::string> nomeExe;    // file name of the executable or package
    std::optional<std::string> CaminhoFTP; // download path of the new version
    std::optional<orvek::platform::DateTime> dataExecutavel;  // date of the published executable

    // Property, column, declared length (0: none), field; in declaration order.
    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("Id", "ID", 0, e.Id);
        v("IDEmpresa", "IDEmpresa", 0, e.IDEmpresa);
        v("Sistema", "Sistema", 80, e.Sistema);
        v("Versao", "Versao", 45, e.Versao);
        v("UsuarioFTP", "UsuarioFTP", 50, e.UsuarioFTP);
        v("SenhaFTP", "SenhaFTP", 50, e.SenhaFTP);
        v("nomeExe", "nomeExe", 50, e.nomeExe);
        v("CaminhoFTP", "CaminhoFTP", 255, e.CaminhoFTP);
        v("dataExecutavel", "dataExecutavel", 0, e.dataExecutavel);
    }

    bool operator==(const TAtualizacaoSistemas&) const = default;
};
