// TDMDados: see dm_dados.h.
#include "foundation/dm_dados.h"

#include <stdexcept>

#include "foundation/maquina_util.h"
#include "foundation/orvek_data_set.h"
#include "foundation/orvek_pg_veltra.h"
#include "foundation/versionamento_sistema.h"

using orvek::platform::DbValue;
using orvek::platform::NamedValue;
using orvek::platform::Timestamp;

namespace {

// Connects to one of two engines, makes sure the tables listed here exist, and writes the station
// and installation rows. FServidorIni picks the engine: Conectar opens the connection, the
// before-connect hook fills its parameters through ConfiguraConexao, and ValidarBanco then creates
// what is missing in the order of this list. The two writing methods borrow a member query for a
// lookup, and RestaurarQuery gives it back its base text on return or exception.
constexpr const char* kTabelas[] = {"orvekupdate_estacao", "orvekupdate_pacote", "orvekupdate_atualizacao"};

// Characters (not bytes), as the engines count a column's length.
size_t Caracteres(const std::string& s)
{
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ç" (C3 A7) is two bytes
    // but counts as one character.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Closes a query and puts its base text back, whatever happened.
class RestaurarQuery {
public:
    // Both arguments are held by reference, so the query and the base text must outlive this
    // object; the callers pass members of the module.
    RestaurarQuery(orvek::platform::DatabaseQuery& pQuery, const std::string& pBase) : FQuery(pQuery), FBase(pBase) {}
    ~RestaurarQuery() { FQuery.setSql(FBase); }

private:
    orvek::platform::DatabaseQuery& FQuery;
    const std::string& FBase;
};

} // namespace

TDMDados::TDMDados()
{
    qyEstacoes.setSql("select * from orvekupdate_estacao");
    qyCadSys.setSql("select cnpj_principal, numero_serie from cadsys");
    qyPacote.setSql("select * from orvekupdate_pacote");
    qyAtualizacao.setSql("select * from orvekupdate_atualizacao");
    FSqlEstacao = qyEstacoes.sql();
    FSqlPacote = qyPacote.sql();
    FSqlAtualizacao = qyAtualizacao.sql();
    // Every connect re-reads the parameters, so a changed FServidorIni or
    // SERVIDOR.INI takes effect at the next one.
    FDConx.setBeforeConnect([this](orvek::platform::DatabaseConnection&) { ConfiguraConexao(); });
}

void TDMDados::ConfiguraConexao()
{
    // The value taken from the settings stays in the field. ValidarBanco needs that, because it
    // raises on an empty FServidorIni and compares it again to choose the CREATE text.
    if (FServidorIni.empty())
        FServidorIni = TOrvek_UpdateConfig::GetInstance().ServidorIni();
    // The comparison is exact: "sqlite" in lower case is taken as the path of an INI file.
    if (FServidorIni != kSQLite) {
        TOrvekPGVeltra::CarregaServidorIni(FDConx, FServidorIni);
        return;
    }
    auto& p = FDConx.params();
    // An earlier connect may have left PostgreSQL lines here, such as server and login, which must
    // not mix with the SQLite ones.
    p.clear();
    p.set("DriverID", "SQLite");
    p.set("Database", kConfigDb);
    p.set("StringFormat", "Unicode");
    p.set("LockingMode", "Normal");
}

std::string TDMDados::Conectar()
{
    try {
        // Dropping the old connection first makes a repeated call start over with the parameters
        // as they are now.
        FDConx.disconnect();
        FDConx.connect();
        // A table that could not be created is a failed connection too: the
        // caller counts it and reports it, instead of working without tables.
        if (!ValidarBanco())
            return FMsgErro.empty() ? std::string("Erro ao Validar Banco de Dados") : FMsgErro.front();
        return "";
    } catch (const std::exception& e) {
        // Errors from the parameter hook, from the connect itself and from the empty check in
        // ValidarBanco end here, so the caller gets them as text.
        return e.what();
    }
}

bool TDMDados::ValidarBanco()
{
    // Conectar returns the first line of this list, so lines of an earlier run have to go first.
    FMsgErro.clear();
    if (FServidorIni.empty())
        throw std::runtime_error("FServidorIni não informado");
    // Declared outside the try so that the catch can quote the CREATE text; it is still empty when
    // the first existence check fails.
    std::string sql;
    try {
        // The first failure ends the loop: tables created before it stay, and those after it are
        // not tried.
        for (const char* tabela : kTabelas) {
            if (TOrvekDataSet::ExisteTabela(tabela, FDConx))
                continue;
            sql = SqlCriarTabela(tabela, FServidorIni == kSQLite);
            TOrvekDataSet::RodarScript(sql, FDConx);
        }
        return true;
    } catch (const std::exception& e) {
        FMsgErro.push_back("Erro ao Validar Banco de Dados , Etapa " + sql + " " + e.what());
        return false;
    }
}

std::string TDMDados::VersaoApp() const
{
    return FFonteVersao ? FFonteVersao() : TVersionamentoSistema::VersaoEXE("");
}

TIdentidadeEstacao TDMDados::Identidade() const
{
    // A source set by the caller wins; an empty std::function means the default, this computer's
    // own data.
    if (FFonteIdentidade)
        return FFonteIdentidade();
    const TMaquinaDados& d = TMaquinaUtil::Dados();
    return TIdentidadeEstacao{d.Estacao, d.Dominio, d.Usuario, d.Iplocal, d.SerialHD, d.WinVersao};
}

void TDMDados::GravarEstacaoBD(TDateTime pDtIni, TDateTime pDtFin)
{
    // Created before the text changes, so the base text also returns when open or execute throws.
    RestaurarQuery restaurar(qyEstacoes, FSqlEstacao);
    const TIdentidadeEstacao id = Identidade();
    // The order matters when several rows share a disk serial: the query stands on its first row
    // after opening, so of ids 7 and 3 the update takes 3.
    qyEstacoes.setSql(FSqlEstacao + " WHERE serialhd = :serialhd ORDER BY id");
    qyEstacoes.setParam("serialhd", id.SerialHD);
    qyEstacoes.open();

    // These columns are written on each call, so GravarEstacaoBD(0, 0) refreshes the identity and
    // sets emuso to "N".
    std::vector<NamedValue> valores = {
        {"estacao", id.Estacao},   {"dominio", id.Dominio},     {"usuario", id.Usuario},
        {"iplocal", id.IPLocal},   {"serialhd", id.SerialHD},   {"winversao", id.WinVersao},
        {"appversao", VersaoApp()}, {"emuso", std::string("N")},
    };
    // Replaces the value of a column already in the list and appends it otherwise, because a
    // column named twice would make the INSERT or UPDATE invalid.
    auto definir = [&](const char* pNome, DbValue pValor) {
        for (NamedValue& v : valores)
            if (v.first == pNome) {
                v.second = std::move(pValor);
                return;
            }
        valores.emplace_back(pNome, std::move(pValor));
    };
    if (pDtIni > 0) {
        definir("inicio_trabalho", Timestamp{pDtIni});
        definir("fim_trabalho", std::monostate{});
        definir("emuso", std::string("S"));
    }
    // Comes after the start block so that the end wins when both dates are given: fim_trabalho
    // goes from null to pDtFin and emuso from "S" to "N".
    if (pDtFin > 0) {
        definir("fim_trabalho", Timestamp{pDtFin});
        definir("ultimo_trabalho", Timestamp{pDtFin});
        definir("emuso", std::string("N"));
    }

    std::string sql;
    if (qyEstacoes.isEmpty()) {
        std::string colunas, marcas;
        // Columns and markers come from the same list and stay in step, as in "(estacao, dominio)
        // VALUES (:estacao, :dominio)". The id is left out because the kit's table numbers its own
        // rows.
        for (const NamedValue& v : valores) {
            colunas += (colunas.empty() ? "" : ", ") + v.first;
            marcas += (marcas.empty() ? ":" : ", :") + v.first;
        }
        sql = "INSERT INTO orvekupdate_estacao (" + colunas + ") VALUES (" + marcas + ")";
    } else {
        std::string sets;
        for (const NamedValue& v : valores)
            sets += (sets.empty() ? "" : ", ") + v.first + " = :" + v.first;
        sql = "UPDATE orvekupdate_estacao SET " + sets + " WHERE id = :id";
        // Added after the SET list is built, so id serves the WHERE clause as a parameter and is
        // not itself assigned. It must be read before the query is closed below.
        valores.emplace_back("id", qyEstacoes.fieldByName("id").asLargeInt());
    }
    qyEstacoes.close();
    FDConx.execute(sql, valores);
}

std::string TDMDados::LerCNPJPrincipal()
{
    // Closes the query on each way out, including a throw from open or from reading the field. The
    // base text is not changed here, so there is nothing to restore.
    struct Fechar {
        orvek::platform::DatabaseQuery& q;
        ~Fechar() { q.close(); }
    } fechar{qyCadSys};
    qyCadSys.close();
    qyCadSys.open();
    return qyCadSys.fieldByName("cnpj_principal").asString();
}

std::string TDMDados::GravarAtualizacaoBD(const TRegistroAtualizacao& pRegistro)
{
    RestaurarQuery restaurar(qyAtualizacao, FSqlAtualizacao);
    qyAtualizacao.setSql(FSqlAtualizacao + " WHERE id = :id");
    // Generated ids are positive, so -1 finds no row: opening the query just proves that the table
    // can be reached. It stands before the try so that a failure here raises instead of being
    // returned as text.
    qyAtualizacao.setParam("id", -1);
    qyAtualizacao.open();
    const TIdentidadeEstacao id = Identidade();
    try {
        const std::vector<NamedValue> valores = {
            {"data_hora", Timestamp{orvek::platform::nowDateTime()}},
            {"estacao", id.Estacao},
            {"serialhd", id.SerialHD},
            {"app_versao", VersaoApp()},
            {"descricao", pRegistro.descricao},
            {"arquivo", pRegistro.arquivo},
            {"destino", pRegistro.destino},
            {"arq_versao", pRegistro.arq_versao},
            {"dt_arquivo", Timestamp{pRegistro.dt_arquivo}},
        };
        // SQLite keeps a text of any length in a VARCHAR(n) column; check the
        // lengths here so both engines refuse the same rows.
        static const std::pair<const char*, size_t> kLimites[] = {
            {"estacao", 260}, {"serialhd", 260}, {"app_versao", 260}, {"descricao", 60},
            {"arquivo", 260}, {"destino", 260},  {"arq_versao", 7},
        };
        for (const auto& [coluna, limite] : kLimites) {
            for (const NamedValue& v : valores) {
                const auto* texto = std::get_if<std::string>(&v.second);
                if (v.first == coluna && texto && Caracteres(*texto) > limite)
                    return "Valor longo demais para a coluna " + std::string(coluna) +
                           " de orvekupdate_atualizacao (máximo " + std::to_string(limite) + " caracteres): '" +
                           *texto + "'";
            }
        }
        FDConx.execute("INSERT INTO orvekupdate_atualizacao (data_hora, estacao, serialhd, app_versao, descricao, "
                       "arquivo, destino, arq_versao, dt_arquivo) VALUES (:data_hora, :estacao, :serialhd, "
                       ":app_versao, :descricao, :arquivo, :destino, :arq_versao, :dt_arquivo)",
                       valores);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string TDMDados::ParametrosSemSenha() const
{
    std::string out;
    for (const std::string& line : FDConx.params().linesWithoutPassword())
        out += (out.empty() ? "" : "\r\n") + line;
    return out;
}
