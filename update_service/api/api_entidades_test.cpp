// Tests of the update API's entity model: the sixteen classes with tables and
// members, each entity to and from JSON, the references between them.
#include "update_service/api/api_registro_entidades.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "foundation/api_json.h"
#include "platform/text_case.h"

namespace {

using nlohmann::json;
using ApiAtualizacao::TMembroRegistrado;

TEST(ApiEntidadesTest, TheModelKnowsEverySixteenClassesWithTablesAndMembers)
{
    const auto& registro = ApiAtualizacao::EntidadesRegistradas();
    ASSERT_EQ(registro.size(), 16u);
    std::set<std::string> classes;
    for (const auto& e : registro) {
        SCOPED_TRACE(e.Classe);
        EXPECT_TRUE(classes.insert(e.Classe).second) << "registered twice";
        ASSERT_FALSE(e.Membros.empty());
        EXPECT_EQ(orvek::platform::asciiLower(e.Membros[0].Propriedade), "id") << "the identifier comes first";
    }
    // Every reference points at a registered class.
    for (const auto& e : registro) {
        for (const auto& m : e.Membros) {
            if (!m.Referencia.empty()) {
                EXPECT_TRUE(classes.contains(m.Referencia)) << e.Classe << "." << m.Propriedade;
            }
        }
    }

    struct Linha {
        const char* classe;
        const char* tabela;
        std::vector<TMembroRegistrado> membros;
    };
    const TMembroRegistrado id{"id", "id", 0, ""};
    const Linha esperadas[] = {
        {"TVersao_Pacote", "Versao_Pacote", {}},
        {"TVersao_Sistema", "Versao_Sistema", {}},
        {"TEmpresa_Estacao", "Empresa_Estacao", {}},
        {"TConfig", "Config", {id}},
        {"TDispositivo", "Dispositivo", {id}},
        {"TEmpresa_Acesso", "Empresa_Acesso", {id, {"empresa_cod", "empresa_cod", 0, "TEmpresas"}}},
        {"TEmpresa_Complemento", "Empresa_Complemento", {id}},
        {"TEmpresa_Parcela", "Empresa_Parcela", {id}},
        {"TEmpresas", "Empresas", {id}},
        {"TLog_Acessos", "Log_Acessos", {id}},
        {"TOs", "Os", {id, {"usuario_id_dev", "usuario_id_dev", 0, "TUsuario"}}},
        {"TOs_Tarefas", "Os_Tarefas", {id, {"os_id", "os_id", 0, "TOs"}}},
        {"TTarefas", "Tarefas", {id, {"Os_Tarefas", "Os_Tarefas", 0, "TOs_Tarefas"}}},
        {"TUsuario", "Usuario", {id, {"usuario_ativo", "usuario_ativo", 0, ""}}},
        {"TVersao_app", "Versao_app", {id}},
        {"TVersao_Sistema_Log", "Versao_Sistema_Log", {id}},
    };
    for (size_t i = 0; i < std::size(esperadas); ++i) {
        SCOPED_TRACE(esperadas[i].classe);
        EXPECT_EQ(registro[i].Classe, esperadas[i].classe);
        EXPECT_EQ(registro[i].Tabela, esperadas[i].tabela);
        if (!esperadas[i].membros.empty()) {   // the three in use: api_contratos_test
            EXPECT_EQ(registro[i].Membros, esperadas[i].membros);
        }
    }
    // A column apart from its property is registered as the entity maps it.
    EXPECT_EQ(registro[1].Membros[4], (TMembroRegistrado{"CaminhoFTP", "Caminho", 500, ""}));
}

TEST(ApiEntidadesTest, EveryEntityGoesToJsonAndBack)
{
    ApiAtualizacao::ParaCadaEntidade([]<class E>() {
        SCOPED_TRACE(E::kNome);
        E vazia;
        const json texto = TApiJson::EntidadeParaJson(vazia);
        EXPECT_TRUE(texto.contains("id") || texto.contains("Id")) << texto.dump();
        EXPECT_EQ(TApiJson::EntidadeDeJson<E>(texto), vazia);
        EXPECT_EQ(TApiJson::EntidadeParaJson(TApiJson::EntidadeDeJson<E>(texto)), texto);
    });

    // Identifiers and the one Boolean travel by their property names.
    const auto usuario = TApiJson::EntidadeDeJson<TUsuario>(json{{"id", 4}, {"usuario_ativo", true}});
    EXPECT_EQ(usuario.id, 4);
    EXPECT_TRUE(usuario.usuario_ativo);
    EXPECT_EQ(TApiJson::EntidadeDeJson<TVersao_Sistema_Log>(json{{"id", 2147483647}}).id, 2147483647);
}

TEST(ApiEntidadesTest, ReferencesAreReadAndWrittenThroughTheirHolder)
{
    // A task with its whole chain: task -> order's task -> order -> user.
    const json cadeia = {
        {"id", 1},
        {"Os_Tarefas", {{"id", 2}, {"os_id", {{"id", 3}, {"usuario_id_dev", {{"id", 4}, {"usuario_ativo", true}}}}}}}};
    TTarefas tarefa = TApiJson::EntidadeDeJson<TTarefas>(cadeia);
    const TOs_Tarefas* daOs = tarefa.Os_Tarefas.Valor();
    ASSERT_NE(daOs, nullptr);
    EXPECT_EQ(daOs->id, 2);
    const TOs* os = daOs->os_id.ValorCarregado();
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(os->id, 3);
    ASSERT_NE(os->usuario_id_dev.ValorCarregado(), nullptr);
    EXPECT_TRUE(os->usuario_id_dev.ValorCarregado()->usuario_ativo);
    EXPECT_EQ(TApiJson::EntidadeParaJson(tarefa), cadeia);

    // Null or missing: an empty reference, written as null.
    for (const json& semReferencia : {json{{"id", 5}, {"empresa_cod", nullptr}}, json{{"id", 5}}}) {
        SCOPED_TRACE(semReferencia.dump());
        TEmpresa_Acesso acesso = TApiJson::EntidadeDeJson<TEmpresa_Acesso>(semReferencia);
        EXPECT_EQ(acesso.empresa_cod.Valor(), nullptr);
        EXPECT_EQ(TApiJson::EntidadeParaJson(acesso), (json{{"id", 5}, {"empresa_cod", nullptr}}));
    }

    // Set through the holder; the company keeps the members the kit has no field for.
    TEmpresa_Acesso acesso;
    acesso.id = 6;
    TEmpresas empresa = TApiJson::EntidadeDeJson<TEmpresas>(
        json{{"id", 9}, {"razao_social", "Mercado Boa Vista"}, {"ativo", true}, {"$id", "1"}});
    EXPECT_EQ(empresa.id, 9);
    EXPECT_EQ(empresa.Dados, (json{{"razao_social", "Mercado Boa Vista"}, {"ativo", true}}));
    acesso.empresa_cod.Definir(empresa);
    EXPECT_EQ(TApiJson::EntidadeParaJson(acesso),
              (json{{"id", 6}, {"empresa_cod", {{"id", 9}, {"razao_social", "Mercado Boa Vista"}, {"ativo", true}}}}));
    acesso.empresa_cod.Definir(std::nullopt);
    EXPECT_EQ(acesso.empresa_cod.Valor(), nullptr);
}

TEST(ApiEntidadesTest, AReferenceLoadsOnceOnItsFirstRead)
{
    int chamadas = 0;
    TOs os;
    os.usuario_id_dev.DefinirCarregador([&chamadas]() -> std::optional<TUsuario> {
        if (++chamadas == 1)
            throw std::runtime_error("sem rede");
        return TUsuario{7, true};
    });
    // Writing does not load: the reference is still null on the wire.
    EXPECT_EQ(TApiJson::EntidadeParaJson(os)["usuario_id_dev"], nullptr);
    EXPECT_EQ(chamadas, 0);
    EXPECT_THROW((void)os.usuario_id_dev.Valor(), std::runtime_error);   // asked again at the next read
    ASSERT_NE(os.usuario_id_dev.Valor(), nullptr);
    EXPECT_EQ(os.usuario_id_dev.Valor()->id, 7);
    EXPECT_EQ(chamadas, 2);

    // A value set by hand drops a loader that was still waiting.
    TOs outra;
    outra.usuario_id_dev.DefinirCarregador([&chamadas] { return std::optional<TUsuario>(TUsuario{8, false}); });
    outra.usuario_id_dev.Definir(TUsuario{9, true});
    EXPECT_EQ(outra.usuario_id_dev.Valor()->id, 9);
    EXPECT_EQ(chamadas, 2);
}

TEST(ApiEntidadesTest, WrongShapesNameTheMemberAtFault)
{
    struct Caso {
        const char* nome;
        json texto;
        const char* membro;
    };
    const Caso casos[] = {
        {"a number for a reference", {{"id", 1}, {"usuario_id_dev", 4}}, "TOs.usuario_id_dev"},
        {"a text for a reference", {{"id", 1}, {"usuario_id_dev", "Usuario(4)"}}, "TOs.usuario_id_dev"},
        {"a list for a reference", {{"id", 1}, {"usuario_id_dev", json::array({{{"id", 4}}})}}, "TOs.usuario_id_dev"},
        {"a wrong type inside the referred entity", {{"usuario_id_dev", {{"usuario_ativo", "sim"}}}},
         "TUsuario.usuario_ativo"},
        {"an identifier beyond 32 bits", {{"id", 4294967296LL}}, "TOs.id"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            (void)TApiJson::EntidadeDeJson<TOs>(c.texto);
            ADD_FAILURE() << "no error";
        } catch (const EApiErro& e) {
            EXPECT_EQ(e.Tipo, teaResposta);
            EXPECT_NE(std::string(e.what()).find(c.membro), std::string::npos) << e.what();
        }
    }
    // Members deeper than the model reaches are simply not read.
    const auto os = TApiJson::EntidadeDeJson<TOs>(
        json{{"id", 1}, {"usuario_id_dev", {{"id", 2}, {"grupo", {{"usuarios", json::array({1, 2})}}}}}});
    EXPECT_EQ(os.usuario_id_dev.ValorCarregado()->id, 2);
}

} // namespace
