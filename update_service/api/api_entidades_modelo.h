// The entity classes of the update API server's model that the service never
// reads or writes: the kit knows each by its table, its identifier and the
// members it has accessors for (a Boolean and four references to others).
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "foundation/api_referencia.h"

// Each is mapped to the table of its name without the leading "T", with `id`
// (column "id") as its identifier; members as in api_entidades.h.

// A company of the server's model, answered by IEmp.getEmpresas, which the
// kit declares but never calls: the members it has no field for are kept in
// Dados as the server sent them.
struct TEmpresas {
    static constexpr const char* kNome = "TEmpresas";
    static constexpr const char* kTabela = "Empresas";

    std::int32_t id = 0;
    nlohmann::json Dados = nlohmann::json::object();

    template <class Self, class V>
    static void Membros(Self& e, V&& v) { v("id", "id", 0, e.id); }

    bool operator==(const TEmpresas&) const = default;
};

// The server model's classes that hold nothing but their identifier here.
#define ORVEK_ENTIDADE_SO_ID(Classe, Tabela)                              \
    struct Classe {                                                       \
        static constexpr const char* kNome = #Classe;                     \
        static constexpr const char* kTabela = Tabela;                    \
        std::int32_t id = 0;                                              \
        template <class Self, class V>                                    \
        static void Membros(Self& e, V&& v) { v("id", "id", 0, e.id); }   \
        bool operator==(const Classe&) const = default;                   \
    }

ORVEK_ENTIDADE_SO_ID(TConfig, "Config");
ORVEK_ENTIDADE_SO_ID(TDispositivo, "Dispositivo");
ORVEK_ENTIDADE_SO_ID(TEmpresa_Complemento, "Empresa_Complemento");
ORVEK_ENTIDADE_SO_ID(TEmpresa_Parcela, "Empresa_Parcela");
ORVEK_ENTIDADE_SO_ID(TLog_Acessos, "Log_Acessos");
ORVEK_ENTIDADE_SO_ID(TVersao_app, "Versao_app");
ORVEK_ENTIDADE_SO_ID(TVersao_Sistema_Log, "Versao_Sistema_Log");

#undef ORVEK_ENTIDADE_SO_ID

// A company's access; empresa_cod refers to its company.
struct TEmpresa_Acesso {
    static constexpr const char* kNome = "TEmpresa_Acesso";
    static constexpr const char* kTabela = "Empresa_Acesso";

    std::int32_t id = 0;
    TReferencia<TEmpresas> empresa_cod;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("id", "id", 0, e.id);
        v("empresa_cod", "empresa_cod", 0, e.empresa_cod);
    }

    bool operator==(const TEmpresa_Acesso&) const = default;
};

// A user of the server.
struct TUsuario {
    static constexpr const char* kNome = "TUsuario";
    static constexpr const char* kTabela = "Usuario";

    std::int32_t id = 0;
    bool usuario_ativo = false;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("id", "id", 0, e.id);
        v("usuario_ativo", "usuario_ativo", 0, e.usuario_ativo);
    }

    bool operator==(const TUsuario&) const = default;
};

// A work order; usuario_id_dev refers to the user who develops it.
struct TOs {
    static constexpr const char* kNome = "TOs";
    static constexpr const char* kTabela = "Os";

    std::int32_t id = 0;
    TReferencia<TUsuario> usuario_id_dev;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("id", "id", 0, e.id);
        v("usuario_id_dev", "usuario_id_dev", 0, e.usuario_id_dev);
    }

    bool operator==(const TOs&) const = default;
};

// A task of a work order; os_id refers to the work order.
struct TOs_Tarefas {
    static constexpr const char* kNome = "TOs_Tarefas";
    static constexpr const char* kTabela = "Os_Tarefas";

    std::int32_t id = 0;
    TReferencia<TOs> os_id;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("id", "id", 0, e.id);
        v("os_id", "os_id", 0, e.os_id);
    }

    bool operator==(const TOs_Tarefas&) const = default;
};

// A task; Os_Tarefas refers to the work order's task it belongs to.
struct TTarefas {
    static constexpr const char* kNome = "TTarefas";
    static constexpr const char* kTabela = "Tarefas";

    std::int32_t id = 0;
    TReferencia<TOs_Tarefas> Os_Tarefas;

    template <class Self, class V>
    static void Membros(Self& e, V&& v)
    {
        v("id", "id", 0, e.id);
        v("Os_Tarefas", "Os_Tarefas", 0, e.Os_Tarefas);
    }

    bool operator==(const TTarefas&) const = default;
};
