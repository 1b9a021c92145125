// The package stage's table work: orvekupdate_pacote rows to and from package
// records, and the installation row of a package in orvekupdate_atualizacao.
#include <stdexcept>
#include <utility>

#include "foundation/maquina_util.h"
#include "foundation/orvek_data_set.h"
#include "foundation/orvek_update_config.h"
#include "foundation/versionamento_sistema.h"
#include "platform/database_connection.h"
#include "platform/database_query.h"
#include "platform/date_time.h"
#include "platform/win_path.h"
#include "update_service/orvek_update_pacote.h"

using orvek::platform::DatabaseConnection;
using orvek::platform::DatabaseQuery;
using orvek::platform::DbValue;
using orvek::platform::NamedValue;
using orvek::platform::Timestamp;

namespace {

// The connection is looked up in the settings singleton on each call and stays owned by whoever
// configured it, so it must be set there before this code runs. A null pointer becomes an
// exception here instead of a null dereference in the callers.
DatabaseConnection& Conexao()
{
    DatabaseConnection* con = TOrvek_UpdateConfig::GetInstance().Con();
    if (!con)
        throw std::runtime_error("[TOrvek_UpdatePacote] Conexão com o banco de dados não configurada");
    return *con;
}

// "T"/"F" as the table keeps Booleans.
const char* TF(bool pValor) { return pValor ? "T" : "F"; }

// Only the first character decides: "T", "true" and "yes" read as true, while "F", "1" and an
// empty text read as false.
bool LerBooleano(const std::string& pTexto)
{
    return !pTexto.empty() && (pTexto[0] == 'T' || pTexto[0] == 't' || pTexto[0] == 'Y' || pTexto[0] == 'y');
}

// Characters of a UTF-8 text (continuation bytes not counted).
size_t Caracteres(const std::string& s)
{
    size_t n = 0;
    // Masking with 0xC0 keeps the top two bits, and UTF-8 continuation bytes are the ones with 10
    // there. "ção" has five bytes, C3 A7 C3 A3 6F; A7 and A3 mask to 0x80 and are skipped, so the
    // count is 3.
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// SQLite keeps a text of any length in a VARCHAR(n) column: check here so that
// both engines refuse the same rows, with the column named.
void ConferirTamanhos(const char* pTabela, const std::vector<NamedValue>& pValores,
                      std::initializer_list<std::pair<const char*, size_t>> pLimites)
{
    // Limits and values are matched by column name. A limit whose name matches no value checks
    // nothing, so both spellings must agree.
    for (const auto& [coluna, limite] : pLimites)
        for (const NamedValue& v : pValores) {
            // get_if gives null for integers, timestamps and nulls, which therefore pass
            // unchecked. A text of exactly the limit passes too; one character more throws.
            const auto* texto = std::get_if<std::string>(&v.second);
            if (v.first == coluna && texto && Caracteres(*texto) > limite)
                throw std::runtime_error("Valor longo demais para a coluna " + std::string(coluna) + " de " +
                                         pTabela + " (máximo " + std::to_string(limite) + " caracteres): '" +
                                         *texto + "'");
        }
}

// The base select text of orvekupdate_pacote + " WHERE id = :id", opened.
std::unique_ptr<DatabaseQuery> AbrirPacote(std::int32_t pId)
{
    std::unique_ptr<DatabaseQuery> qy;
    TOrvekDataSet::CriarQry(qy, Conexao());
    // The condition is appended to the configured text, which therefore must not end in a WHERE or
    // ORDER BY of its own.
    qy->setSql(TOrvek_UpdateConfig::GetInstance().SqlPacote() + " WHERE id = :id");
    qy->setParam("id", pId);
    qy->open();
    return qy;
}

// Turns the row the query stands on into a record; the caller must make sure there is one. Both
// readers go through here, so a new column is added in this place and in the two statements of
// GravaPacoteBD.
TVersao_Pacote LerLinha(const DatabaseQuery& qy)
{
    TVersao_Pacote P;
    P.id = qy.fieldByName("id").asInteger();
    P.versao = qy.fieldByName("versao").asInteger();
    P.descricao = qy.fieldByName("descricao").asString();
    P.ativo = LerBooleano(qy.fieldByName("ativo").asString());
    // The folder is adjusted on reading, not on writing: the table keeps the text it was given,
    // and a changed point-of-sale setting takes effect without rewriting rows.
    P.caminho = TOrvek_UpdatePacote::AjustaCaminho(qy.fieldByName("caminho").asString());
    // GravaPacoteBD stores NomeArquivoURL(url) in this column, so a record read back holds that
    // result in url, not necessarily the url first received.
    P.url = qy.fieldByName("arquivo").asString();
    P.nr_arquivo = qy.fieldByName("nr_arquivo").asInteger();
    P.arq_versao = qy.fieldByName("arq_versao").asString();
    P.arq_executar = qy.fieldByName("arq_executar").asString();
    P.criar = LerBooleano(qy.fieldByName("criar").asString());
    return P;
}

} // namespace

// Only the id of P is used. An inactive package is returned as well, and a missing one gives
// nullopt.
std::optional<TVersao_Pacote> TOrvek_UpdatePacote::BuscaPacoteBD(const TPacote& P)
{
    std::unique_ptr<DatabaseQuery> qy = AbrirPacote(P.id);
    if (qy->isEmpty())
        return std::nullopt;
    return LerLinha(*qy);
}

// Returns the whole list before anyone works on it, so the query is already closed when the
// installation loop writes through the same connection. No order is requested, so callers cannot
// count on one.
std::vector<TVersao_Pacote> TOrvek_UpdatePacote::BuscaPacotesBD()
{
    std::unique_ptr<DatabaseQuery> qy;
    TOrvekDataSet::CriarQry(qy, Conexao());
    qy->setSql(TOrvek_UpdateConfig::GetInstance().SqlPacote() + " WHERE ativo = :ativo");
    // "T" is the form TF writes; the comparison is left to the database and does not go through
    // LerBooleano.
    qy->setParam("ativo", "T");
    qy->open();
    std::vector<TPacote> lista;
    for (qy->first(); !qy->eof(); qy->next())
        lista.push_back(LerLinha(*qy));
    return lista;
}

// Inserts or updates by id, depending on whether a row with that id is found first.
void TOrvek_UpdatePacote::GravaPacoteBD(const TPacote& P)
{
    // The temporary query is destroyed at the end of this statement, before the write below
    // starts.
    const bool existe = !AbrirPacote(P.id)->isEmpty();
    // One list serves both statements, so its names must cover the parameters of each. "agora"
    // fills dt_alt on an update and dt_inc on an insert, which leaves the insertion date untouched
    // by later updates.
    std::vector<NamedValue> valores = {
        {"id", DbValue(std::int64_t{P.id})},
        {"versao", DbValue(std::int64_t{P.versao})},
        {"descricao", P.descricao},
        {"ativo", std::string(TF(P.ativo))},
        {"caminho", P.caminho},
        {"arquivo", NomeArquivoURL(P.url)},
        {"nr_arquivo", DbValue(std::int64_t{P.nr_arquivo})},
        {"arq_versao", P.arq_versao},
        {"arq_executar", P.arq_executar},
        {"criar", std::string(TF(P.criar))},
        {"agora", Timestamp{orvek::platform::nowDateTime()}},
    };
    // Checked before either statement, so a refused record leaves the table as it was.
    ConferirTamanhos("orvekupdate_pacote", valores,
                     {{"descricao", 260}, {"caminho", 500}, {"arquivo", 500}, {"arq_versao", 260},
                      {"arq_executar", 260}});
    if (existe)
        Conexao().execute("UPDATE orvekupdate_pacote SET versao = :versao, descricao = :descricao, ativo = :ativo, "
                          "caminho = :caminho, arquivo = :arquivo, nr_arquivo = :nr_arquivo, "
                          "arq_versao = :arq_versao, arq_executar = :arq_executar, criar = :criar, "
                          "dt_alt = :agora WHERE id = :id",
                          valores);
    else
        Conexao().execute("INSERT INTO orvekupdate_pacote (id, versao, descricao, ativo, caminho, arquivo, "
                          "nr_arquivo, arq_versao, arq_executar, criar, dt_inc) VALUES (:id, :versao, :descricao, "
                          ":ativo, :caminho, :arquivo, :nr_arquivo, :arq_versao, :arq_executar, :criar, :agora)",
                          valores);
}

// Appends a row on each call and never updates one, so a package installed twice has two rows. P
// comes from the table here, so caminho is the adjusted folder actually written to.
void TOrvek_UpdatePacote::GravaAtualizacao(const TPacote& P)
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    {
        // The base text with a key that selects no row, as the table is opened
        // for an append.
        std::unique_ptr<DatabaseQuery> qy;
        // Nothing is read from this query; the braces end it before the INSERT.
        TOrvekDataSet::CriarQry(qy, Conexao());
        qy->setSql(config.SqlAtualizacao() + " WHERE id = :id");
        qy->setParam("id", -1);
        qy->open();
    }
    const TMaquinaDados& maquina = TMaquinaUtil::Dados();
    // The two parts are joined without a separator, so caminho must end in a backslash.
    const std::string versaoArq = P.caminho + P.arq_versao;
    DbValue dtArquivo; // null unless the version file exists
    // The installation writes an INI version file before calling this method, so even a first
    // installation finds the file and records its date.
    if (orvek::platform::fileExists(versaoArq))
        dtArquivo = Timestamp{TVersionamentoSistema::RetornarDataExe(versaoArq)};
    // The column names differ in meaning from the package table: arquivo is the version file's
    // name here, not the ZIP's, and arq_versao is the package's version number as text.
    const std::vector<NamedValue> valores = {
        {"data_hora", Timestamp{orvek::platform::nowDateTime()}},
        {"estacao", maquina.Estacao},
        {"serialhd", maquina.SerialHD},
        {"app_versao", TVersionamentoSistema::VersaoEXE("")},
        {"descricao", P.descricao},
        {"arquivo", P.arq_versao},
        {"destino", P.caminho},
        {"arq_versao", std::to_string(P.versao)},
        {"dt_arquivo", dtArquivo},
    };
    // The limit of 7 on arq_versao applies to the digits: 9999999 fits, 10000000 throws.
    ConferirTamanhos("orvekupdate_atualizacao", valores,
                     {{"estacao", 260}, {"serialhd", 260}, {"app_versao", 260}, {"descricao", 60},
                      {"arquivo", 260}, {"destino", 260}, {"arq_versao", 7}});
    Conexao().execute("INSERT INTO orvekupdate_atualizacao (data_hora, estacao, serialhd, app_versao, descricao, "
                      "arquivo, destino, arq_versao, dt_arquivo) VALUES (:data_hora, :estacao, :serialhd, "
                      ":app_versao, :descricao, :arquivo, :destino, :arq_versao, :dt_arquivo)",
                      valores);
}
