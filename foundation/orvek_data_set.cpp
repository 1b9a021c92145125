// TOrvekDataSet: queries, scripts, rows, ids and filters. See orvek_data_set.h.
#include "foundation/orvek_data_set.h"

#include <uuid/uuid.h>

#include <cctype>

#include "foundation/orvek_data_set_sql.h"

namespace orvek_data_set_sql {

namespace {
// Runs SQL on the caller's connection and hands back rows, ids or a yes/no. Queries and commands
// pass through Consultar and Executar, where Protegido turns any std::exception into a plain
// std::runtime_error with the same text, so callers need not know the engine's own types. Names
// cannot be bound as parameters, so they go through ExigirNome before being joined to the SQL,
// while values are bound. Ping and GerarFiltros differ: they catch errors and answer false.
template <class F>
auto Protegido(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}
} // namespace

orvek::platform::ResultSet Consultar(orvek::platform::DatabaseConnection& pConexao, const std::string& pSql,
                                     const Parametros& pParametros)
{
    return Protegido([&] { return pConexao.execute(pSql, pParametros); });
}

// Gives the number of rows the engine reports as affected, where Consultar gives the whole result.
int64_t Executar(orvek::platform::DatabaseConnection& pConexao, const std::string& pSql,
                 const Parametros& pParametros)
{
    return Protegido([&] { return pConexao.execute(pSql, pParametros).rowsAffected; });
}

// Must run before a name is joined to SQL text; it raises, so the statement is never built.
void ExigirNome(const std::string& pNome)
{
    if (!TOrvekDataSet::NomeSqlValido(pNome))
        throw std::runtime_error("Nome inválido para o banco de dados: '" + pNome + "'");
}

} // namespace orvek_data_set_sql

using namespace orvek_data_set_sql;
using orvek::platform::DbValue;

namespace {

// Checks one identifier without its qualifier. The bytes are taken as unsigned because isalpha and
// isalnum are undefined for negative values, and those from 0x80 up are refused whatever the
// locale says, so "ação" fails.
bool ParteValida(const std::string& s)
{
    if (s.empty() || s.size() > 63)
        return false;
    const auto first = static_cast<unsigned char>(s[0]);
    if (!(std::isalpha(first) || first == '_') || first >= 0x80)
        return false;
    for (unsigned char c : s)
        if (c >= 0x80 || !(std::isalnum(c) || c == '_'))
            return false;
    return true;
}

} // namespace

bool TOrvekDataSet::NomeSqlValido(const std::string& pNome)
{
    // Splits at the first dot only. In "a.b.c" the second part is "b.c", whose dot fails
    // ParteValida; ".x" and "x." fail on the empty part.
    const size_t dot = pNome.find('.');
    if (dot == std::string::npos)
        return ParteValida(pNome);
    return ParteValida(pNome.substr(0, dot)) && ParteValida(pNome.substr(dot + 1));
}

bool TOrvekDataSet::CriarQry(std::unique_ptr<TQuery>& pFDQry, TConexao& pConexao, bool /*pCachedUpdates*/)
{
    pFDQry = std::make_unique<TQuery>(pConexao);
    return true;
}

// Leaves the pointer empty, so a second call does nothing.
void TOrvekDataSet::FreeAndNilQuery(std::unique_ptr<TQuery>& qy)
{
    if (!qy)
        return;
    qy->close();
    qy.reset();
}

// The text reaches the engine unchecked and without parameters, so the caller answers for
// everything in it.
bool TOrvekDataSet::RodarScript(const std::string& pString, TConexao& pConexao)
{
    try {
        pConexao.executeScript(pString);
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
    return true;
}

bool TOrvekDataSet::Ping(TConexao& pConexao, std::string& pMsg)
{
    // Clears a message left by an earlier call. It also stays empty when the second ping merely
    // answers false.
    pMsg.clear();
    try {
        if (pConexao.ping())
            return true;
        // Reached only when ping returns false; a ping that raises goes straight to the handler
        // without a reconnect. The old session is dropped before a new one is opened.
        pConexao.disconnect();
        pConexao.connect();
        return pConexao.ping();
    } catch (const std::exception& e) {
        pMsg = e.what();
        return false;
    }
}

bool TOrvekDataSet::ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere,
                                    const std::string& pValorWhere, TConexao& pConexao)
{
    ExigirNome(pTabela);
    ExigirNome(pColunaWhere);
    // The affected count is ignored, so the result is true even when no row matched.
    Executar(pConexao, "DELETE FROM " + pTabela + " WHERE " + pColunaWhere + " = :pValorWhere ",
             {{"pValorWhere", DbValue(pValorWhere)}});
    return true;
}

bool TOrvekDataSet::ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere,
                                    int64_t pValorWhere, TConexao& pConexao)
{
    ExigirNome(pTabela);
    ExigirNome(pColunaWhere);
    // Binds the value as an integer, where the other overload binds text, so a numeric key is
    // compared as a number.
    Executar(pConexao, "DELETE FROM " + pTabela + " WHERE " + pColunaWhere + " = :pValorWhere ",
             {{"pValorWhere", DbValue(pValorWhere)}});
    return true;
}

int64_t TOrvekDataSet::NovoID(const std::string& pSeq, TConexao& pConexao)
{
    ExigirNome(pSeq);
    // nextval takes the sequence name as a text argument, so here the name can be bound; it is
    // still checked first.
    auto r = Consultar(pConexao, "select nextval(:seq)", {{"seq", DbValue(pSeq)}});
    return r.rows.empty() ? 0 : Protegido([&] { return orvek::platform::valueAsInt64(r.rows[0][0]); });
}

int64_t TOrvekDataSet::ProximoIDCampo(const std::string& pTabela, const std::string& pCampo, TConexao& pConexao,
                                      const std::string& pWhere)
{
    ExigirNome(pTabela);
    ExigirNome(pCampo);
    // MAX over no rows is NULL, and NULL + 1 stays NULL, so coalesce gives 1; with a highest value
    // of 41 the result is 42.
    std::string sql = "SELECT coalesce(MAX(" + pCampo + ") + 1, 1) FROM " + pTabela;
    if (!pWhere.empty())
        sql += "\n where " + pWhere;
    auto r = Consultar(pConexao, sql);
    return r.rows.empty() ? 1 : Protegido([&] { return orvek::platform::valueAsInt64(r.rows[0][0]); });
}

std::string TOrvekDataSet::GetGUID()
{
    uuid_t id;
    uuid_generate(id);
    // 36 characters of text plus the terminating NUL; the braces are added afterwards, giving 38.
    char text[37];
    uuid_unparse_upper(id, text);
    return "{" + std::string(text) + "}";
}

bool TOrvekDataSet::GerarFiltros(TQuery& FD, const std::vector<TFiltros>& pFiltros)
{
    try {
        int n = 0;
        for (const TFiltros& f : pFiltros) {
            // An empty Valor skips the filter even under the null flags, which need some text
            // there though it is never used.
            if (f.campo().empty() || f.Valor().empty())
                continue;
            ExigirNome(f.campo());
            // Numbers only the filters that are used. A null test takes a number too, so the
            // parameters may run filtro0, filtro2.
            const std::string base = "filtro" + std::to_string(n++);
            const TFlagFiltro flag = f.FlagFiltro();
            if (flag == TFlagFiltro::mISNull || flag == TFlagFiltro::mISNotNull) {
                FD.addSqlLine(" and (" + f.campo() + TRetornoOperadorFiltro::OperadorToString(flag) + ")");
                continue;
            }
            // Convert every value before the line goes in, so a bad value leaves
            // no condition without its parameter.
            std::vector<std::string> itens;
            // Splits the list at commas and trims blanks only: "10, 20,30" gives "10", "20" and
            // "30". An empty item, as in "1,,2", is kept and passed on for conversion.
            if (flag == TFlagFiltro::mContem || flag == TFlagFiltro::mNaoContem) {
                size_t start = 0;
                for (;;) {
                    const size_t comma = f.Valor().find(',', start);
                    std::string item = f.Valor().substr(start, comma == std::string::npos ? std::string::npos
                                                                                          : comma - start);
                    while (!item.empty() && item.front() == ' ')
                        item.erase(0, 1);
                    while (!item.empty() && item.back() == ' ')
                        item.pop_back();
                    itens.push_back(item);
                    if (comma == std::string::npos)
                        break;
                    start = comma + 1;
                }
            } else {
                itens.push_back(f.Valor());
            }
            std::vector<DbValue> valores;
            for (const std::string& item : itens)
                valores.push_back(TRetornoOperadorFiltro::FlagOperadorLike(flag, item, f.TipoValor()));
            // One value gives ":filtro0"; three give ":filtro0_0, :filtro0_1, :filtro0_2". The
            // binding loop below builds the same names without the colon, so both must change
            // together.
            std::string marcas;
            for (size_t i = 0; i < valores.size(); ++i)
                marcas += (i ? ", :" : ":") + base + (valores.size() > 1 ? "_" + std::to_string(i) : "");
            FD.addSqlLine(" and (" + f.campo() + TRetornoOperadorFiltro::OperadorToString(flag) + "( " + marcas +
                          " ) )");
            for (size_t i = 0; i < valores.size(); ++i)
                FD.setParam(base + (valores.size() > 1 ? "_" + std::to_string(i) : ""), valores[i]);
        }
        // Also the answer when the list is empty or every filter was skipped, with the query left
        // as it was.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
