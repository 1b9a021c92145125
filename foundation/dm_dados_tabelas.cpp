// The kit tables: their CREATE texts per engine and the field definitions and
// captions of the data module's queries.
#include "foundation/dm_dados.h"

namespace {

// Supplies the fixed texts the data module works from: a pair of CREATE statements per kit table,
// one for each engine, and the field lists of its queries. ValidarBanco asks SqlCriarTabela for
// the statement of a missing table. The field lists are built once from the small helpers below
// and handed out by reference. A column changed in one engine's statement has to be changed in the
// other's too, and in the field list that describes it.
const char* const kEstacaoSQLite =
    "CREATE TABLE orvekupdate_estacao (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, estacao VARCHAR (260), "
    "dominio VARCHAR (260), usuario VARCHAR (260), iplocal VARCHAR (260), serialhd VARCHAR (260), "
    "winversao VARCHAR (260), appversao VARCHAR (10), inicio_trabalho TIMESTAMP, fim_trabalho TIMESTAMP, "
    "ultimo_trabalho TIMESTAMP, emuso VARCHAR (1))";
// SERIAL takes the place of AUTOINCREMENT for the generated id. The schema is written out, so the
// table lands in public whatever the search path of the login is.
const char* const kEstacaoPG =
    "CREATE TABLE public.orvekupdate_estacao (id SERIAL NOT NULL, estacao character varying(260), "
    "dominio character varying(260), usuario character varying(260), iplocal character varying(260), "
    "serialhd character varying(260), winversao character varying(260), appversao character varying(10), "
    "inicio_trabalho timestamp, fim_trabalho timestamp, ultimo_trabalho timestamp, emuso character varying(1), "
    "PRIMARY KEY(id))";
// Without AUTOINCREMENT, but SQLite still fills in an INTEGER PRIMARY KEY that an insert leaves
// out.
const char* const kPacoteSQLite =
    "CREATE TABLE orvekupdate_pacote (id INTEGER PRIMARY KEY NOT NULL, versao INTEGER, descricao VARCHAR(260), "
    "ativo VARCHAR(1), caminho VARCHAR(500), arquivo VARCHAR(500), nr_arquivo INTEGER, arq_versao VARCHAR(260), "
    "arq_executar VARCHAR(260), criar VARCHAR(1), dt_inc TIMESTAMP, dt_alt TIMESTAMP)";
// Here id is a plain INTEGER with no default, so unlike on SQLite an insert must bring its own
// value.
const char* const kPacotePG =
    "CREATE TABLE public.orvekupdate_pacote (id INTEGER NOT NULL, versao INTEGER, "
    "descricao character varying(260), ativo character varying(1), caminho character varying(500), "
    "arquivo character varying(500), nr_arquivo INTEGER, arq_versao character varying(260), "
    "arq_executar character varying(260), criar character varying(1), dt_inc TIMESTAMP, dt_alt TIMESTAMP, "
    "PRIMARY KEY(id))";
// The lengths of the text columns are repeated in the limits table of GravarAtualizacaoBD, for
// example 60 for descricao and 7 for arq_versao. Change both together, or the check there will no
// longer match what PostgreSQL accepts.
const char* const kAtualizacaoSQLite =
    "CREATE TABLE orvekupdate_atualizacao (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, data_hora timestamp, "
    "estacao VARCHAR(260), serialhd VARCHAR(260), app_versao VARCHAR(260), descricao VARCHAR(60), "
    "arquivo VARCHAR(260), destino VARCHAR(260), arq_versao VARCHAR(7), dt_arquivo timestamp)";
const char* const kAtualizacaoPG =
    "CREATE TABLE public.orvekupdate_atualizacao (id serial NOT NULL, data_hora timestamp, "
    "estacao character varying(260), serialhd character varying(260), app_versao character varying(260), "
    "descricao character varying(60), arquivo character varying(260), destino character varying(260), "
    "arq_versao character varying(7), dt_arquivo timestamp, PRIMARY KEY(id))";

// The values follow the member order of TCampoDef: name, type, length, caption, width. What is not
// given keeps its default, so these fields are neither read-only nor keys.
TCampoDef Texto(const char* pNome, int pTamanho, const char* pRotulo, int pLargura = 0)
{
    return TCampoDef{pNome, TTipoCampo::ftString, pTamanho, pRotulo, pLargura};
}
// The length stays 0 because only text fields have one.
TCampoDef Inteiro(const char* pNome, const char* pRotulo) { return TCampoDef{pNome, TTipoCampo::ftInteger, 0, pRotulo}; }
TCampoDef Data(const char* pNome, const char* pRotulo) { return TCampoDef{pNome, TTipoCampo::ftTimeStamp, 0, pRotulo}; }

} // namespace

// The name must match exactly, in lower case and without a schema, as ValidarBanco passes it.
std::string TDMDados::SqlCriarTabela(const std::string& pTabela, bool pSQLite)
{
    if (pTabela == "orvekupdate_estacao")
        return pSQLite ? kEstacaoSQLite : kEstacaoPG;
    if (pTabela == "orvekupdate_pacote")
        return pSQLite ? kPacoteSQLite : kPacotePG;
    if (pTabela == "orvekupdate_atualizacao")
        return pSQLite ? kAtualizacaoSQLite : kAtualizacaoPG;
    // An unknown name gives an empty text and no error, so a caller with other names must test for
    // it before running the result.
    return "";
}

const std::vector<TCampoDef>& TDMDados::CamposEstacoes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The list has its own order, with estacao near the end, and need not follow the CREATE
    // text. The id entry ends in width 0, read-only and key.
    static const std::vector<TCampoDef> campos = {
        TCampoDef{"id", TTipoCampo::ftAutoInc, 0, "ID", 0, true, true},
        Texto("dominio", 260, "Domínio"),
        Texto("usuario", 260, "Usuário"),
        Texto("iplocal", 260, "IP Local"),
        Texto("serialhd", 260, "Serial HD"),
        Texto("winversao", 260, "Versão Windows"),
        Texto("appversao", 10, "Versão App"),
        Data("inicio_trabalho", "Início Trabalho"),
        Data("fim_trabalho", "Fim Trabalho"),
        Data("ultimo_trabalho", "Último Trabalho"),
        Texto("estacao", 260, "Estação"),
        Texto("emuso", 1, "Em Uso"),
    };
    return campos;
}

const std::vector<TCampoDef>& TDMDados::CamposPacote()
{
    // The id is an ordinary integer field here, without the key or read-only flag, since this
    // table is not declared with a generated id.
    static const std::vector<TCampoDef> campos = {
        Inteiro("id", "ID"),
        Inteiro("versao", "Versão"),
        Texto("descricao", 260, "Descrição"),
        Texto("ativo", 1, "Ativo"),
        Texto("caminho", 500, "Caminho"),
        Texto("arquivo", 500, "Arquivo"),
        Inteiro("nr_arquivo", "Nr. Arquivo"),
        Texto("arq_versao", 260, "Arq. Versão"),
        Texto("arq_executar", 260, "Arq. Executar"),
        Texto("criar", 1, "Criar"),
        Data("dt_inc", "Data inclusão"),
        Data("dt_alt", "Data Alteração"),
    };
    return campos;
}

const std::vector<TCampoDef>& TDMDados::CamposAtualizacao()
{
    // The last number of a text field is its display width, not its length: serialhd holds up to
    // 260 characters but is shown 20 wide.
    static const std::vector<TCampoDef> campos = {
        // The key goes into updates: the row is found by it.
        TCampoDef{"id", TTipoCampo::ftInteger, 0, "ID", 0, false, true},
        Data("data_hora", "Data/Hora"),
        Texto("estacao", 255, "Estação", 80),
        Texto("serialhd", 260, "Serial HD", 20),
        Texto("app_versao", 260, "Versão Orvek Update", 15),
        Texto("descricao", 60, "Descrição"),
        Texto("arquivo", 260, "Arquivo", 80),
        Texto("destino", 260, "Destino", 150),
        Texto("arq_versao", 7, "Versão Arquivo"),
        Data("dt_arquivo", "Data/Hora Arquivo"),
    };
    return campos;
}

const std::vector<TCampoDef>& TDMDados::CamposCadSys()
{
    // No CREATE text exists for cadsys: the module reads this table and does not make it. The
    // captions are empty.
    static const std::vector<TCampoDef> campos = {
        Texto("cnpj_principal", 14, ""),
        Inteiro("numero_serie", ""),
    };
    return campos;
}
