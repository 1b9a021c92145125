// The entities that cross the update API ([ApiAtualizacao] Url, path "/api"):
// a customer's package, a product's current version, a station report, and
// (api_entidades_modelo.h) the other entity classes of the server's model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "update_service/api/api_entidades_modelo.h"

// Each entity lists its members once, in declaration order, as property,
// mapped column, declared length (0: none) and field; the JSON form uses the
// property names (TApiJson::EntidadeParaJson / EntidadeDeJson).

// One package of a customer (table "Versao_Pacote", identifier id).
struct TVersao_Pacote {
    static constexpr const char* kNome = "TVersao_Pacote";
    static constexpr const char* kTabela = "Versao_Pacote";

    std::int32_t id = 0;
    std::int32_t versao = 0;
    std::string descricao;
    bool ativo = false;
    std::string caminho;
    std::string url;
    std::int32_t nr_arquivo = 0;
    std::string arq_versao;
    std::string arq_executar;
    bool criar = false;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("id", "id", 0, e.id);
        v("versao", "versao", 15, e.versao);
        v("descricao", "descricao", 60, e.descricao);
        v("ativo", "ativo", 0, e.ativo);
        v("caminho", "caminho", 500, e.caminho);
        v("url", "url", 500, e.url);
        v("nr_arquivo", "nr_arquivo", 0, e.nr_arquivo);
        v("arq_versao", "arq_versao", 255, e.arq_versao);
        v("arq_executar", "arq_executar", 255, e.arq_executar);
        v("criar", "criar", 0, e.criar);
    }

    bool operator==(const TVersao_Pacote&) const = default;
};

// The current version of one product (table "Versao_Sistema", identifier Id).
struct TVersao_Sistema {
    static constexpr const char* kNome = "TVersao_Sistema";
    static constexpr const char* kTabela = "Versao_Sistema";
    static constexpr std::int32_t kIdNaoSalvo = -1;

    std::int32_t Id = 0;   // not inserted
    std::optional<std::string> Sistema;
    std::optional<std::string> Versao;
    std::optional<orvek::platform::DateTime> DataLancamento;
    std::optional<std::string> CaminhoFTP;   // column "Caminho": the package's download path
    orvek::platform::DateTime dt_inc = 0;
    std::int32_t usu_inc = 0;
    std::optional<orvek::platform::DateTime> dt_alt;
    std::int32_t usu_alt = 0;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("Id", "ID", 0, e.Id);
        v("Sistema", "Sistema", 100, e.Sistema);
        v("Versao", "Versao", 40, e.Versao);
        v("DataLancamento", "DataLancamento", 0, e.DataLancamento);
        v("CaminhoFTP", "Caminho", 500, e.CaminhoFTP);
        v("dt_inc", "dt_inc", 0, e.dt_inc);
        v("usu_inc", "usu_inc", 0, e.usu_inc);
        v("dt_alt", "dt_alt", 0, e.dt_alt);
        v("usu_alt", "usu_alt", 0, e.usu_alt);
    }

    bool operator==(const TVersao_Sistema&) const = default;
};

// One station report (table "Empresa_Estacao", identifier id).
struct TEmpresa_Estacao {
    static constexpr const char* kNome = "TEmpresa_Estacao";
    static constexpr const char* kTabela = "Empresa_Estacao";
    static constexpr std::int32_t kIdNaoSalvo = -1;

    std::int32_t id = 0;   // not inserted
    std::string empresa_cnpj;
    std::string estacao;
    std::string dominio;
    std::string usuario;
    std::string iplocal;
    std::string serialhd;
    std::string WinVersao;
    std::string appversao;
    orvek::platform::DateTime dt_ini = 0;
    orvek::platform::DateTime dt_alt = 0;
    std::string versao_veltra;
    orvek::platform::DateTime dt_veltra = 0;
    std::string versao_pdv;
    orvek::platform::DateTime dt_pdv = 0;
    std::string config_ini;
    std::optional<std::int32_t> config_origem;
    std::optional<std::int32_t> config_banco;
    std::string config_veltra;
    std::string config_pdv;
    std::optional<std::int32_t> config_tempo;
    std::string config_servidor_ini;
    std::string config_pasta_atualiza;
    std::optional<orvek::platform::DateTime> dt_iniciado;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("id", "id", 0, e.id);
        v("empresa_cnpj", "empresa_cnpj", 14, e.empresa_cnpj);
        v("estacao", "estacao", 260, e.estacao);
        v("dominio", "dominio", 260, e.dominio);
        v("usuario", "usuario", 260, e.usuario);
        v("iplocal", "iplocal", 60, e.iplocal);
        v("serialhd", "serialhd", 200, e.serialhd);
        v("WinVersao", "winversao", 260, e.WinVersao);
        v("appversao", "appversao", 10, e.appversao);
        v("dt_ini", "dt_ini", 0, e.dt_ini);
        v("dt_alt", "dt_alt", 0, e.dt_alt);
        v("versao_veltra", "versao_veltra", 10, e.versao_veltra);
        v("dt_veltra", "dt_veltra", 0, e.dt_veltra);
        v("versao_pdv", "versao_pdv", 10, e.versao_pdv);
        v("dt_pdv", "dt_pdv", 0, e.dt_pdv);
        v("config_ini", "config_ini", 500, e.config_ini);
        v("config_origem", "config_origem", 0, e.config_origem);
        v("config_banco", "config_banco", 0, e.config_banco);
        v("config_veltra", "config_veltra", 255, e.config_veltra);
        v("config_pdv", "config_pdv", 255, e.config_pdv);
        v("config_tempo", "config_tempo", 0, e.config_tempo);
        v("config_servidor_ini", "config_servidor_ini", 255, e.config_servidor_ini);
        v("config_pasta_atualiza", "config_pasta_atualiza", 255, e.config_pasta_atualiza);
        v("dt_iniciado", "dt_iniciado", 0, e.dt_iniciado);
    }

    bool operator==(const TEmpresa_Estacao&) const = default;
};
