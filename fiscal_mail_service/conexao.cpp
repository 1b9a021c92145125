// TConexao: see conexao.h.
#include "fiscal_mail_service/conexao.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "fiscal_mail_service/erro_restauracao.h"
#include "platform/win_path.h"

namespace {

using orvek::platform::DatabaseConnection;
using orvek::platform::DatabaseError;

// One heap object holds the classification, the connection and the client-library paths; TConexao
// has no fields and looks that object up on each call, so GetInstance has to come first.
// GetConexao drives the work: it copies the classified data into the connection parameters, checks
// them, looks for the client library and connects. These steps share the MsgErros list of
// TAplicUso, and the check empties it, so their order decides which lines survive.
// TestarParametrosConexao stands apart and uses a local connection.
constexpr const char* kSemDriverSqlServer =
    "O driver MSSQL (Microsoft SQL Server) não está disponível nesta plataforma: não há biblioteca cliente de "
    "SQL Server para conectar.";

// The engines are linked into the program; the SQL Server link has no engine
// behind it, so a connect through it fails with a text that says so.
void RecusarSqlServer(DatabaseConnection& c)
{
    // Runs as the hook before a connect, so its error leaves connect() and is caught there like
    // one from an engine. Other drivers pass through.
    if (c.driverId() == TConexao::kDriverSqlServer)
        throw DatabaseError(kSemDriverSqlServer);
}

// Kept outside EstadoConexao so that a folder can be set before the first GetInstance. It
// therefore also outlives LiberarConexao and has to be reset separately.
std::string& PastaBibliotecasDefinida()
{
    static std::string pasta;
    return pasta;
}

// The program's folder as the file-name rules want it: Windows-form with its
// backslash when it lies under ORVEK_ROOT, otherwise native with "/".
std::string PastaBibliotecas()
{
    std::string pasta = PastaBibliotecasDefinida();
    if (pasta.empty()) {
        std::error_code erro;
        // The error_code overload reports failure without raising. The result is then "", and the
        // caller is left with the bare library name.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", erro);
        if (erro || exe.empty())
            return {};
        pasta = orvek::platform::toWindowsPath(exe.parent_path());
    }
    // The first character tells the two forms apart: "/opt/app" gets "/", "C:\APP" gets a
    // backslash. front() and back() need a non-empty text.
    const char separador = pasta.front() == '/' ? '/' : '\\';
    if (pasta.back() != separador)
        pasta += separador;
    return pasta;
}

} // namespace

// The struct is a friend of TConexao because that constructor is private. aplicUso is built last
// and may raise; the members before it are then destroyed and no half-built state remains.
struct EstadoConexao {
    explicit EstadoConexao(const std::string& pPathTrabalho) : aplicUso(pPathTrabalho)
    {
        conexao.setBeforeConnect(RecusarSqlServer);
    }
    TConexao instancia;
    DatabaseConnection conexao;
    // What each driver link holds as its client library ("" until found).
    std::string bibliotecaPg;
    std::string bibliotecaSqlite;
    TAplicUso aplicUso;
};

namespace {

std::unique_ptr<EstadoConexao>& Estado()
{
    static std::unique_ptr<EstadoConexao> estado;
    return estado;
}

EstadoConexao& EstadoAtual()
{
    // Raises instead of creating the state, since there is no working folder here to classify.
    if (!Estado())
        throw std::logic_error("TConexao usada antes de GetInstance");
    return *Estado();
}

} // namespace

TConexao& TConexao::GetInstance(const std::string& PathTrabalho)
{
    // The pointer is assigned after construction has succeeded, so an error in the classification
    // leaves it null and the next call tries again.
    if (!Estado())
        Estado() = std::make_unique<EstadoConexao>(PathTrabalho);
    return Estado()->instancia;
}

// References obtained from GetInstance, AplicUso and GetConexao dangle after this and have to be
// fetched again.
void LiberarConexao() { Estado().reset(); }

void TConexao::DefinirPastaBibliotecas(const std::string& pPasta) { PastaBibliotecasDefinida() = pPasta; }

TAplicUso& TConexao::AplicUso() { return EstadoAtual().aplicUso; }

DatabaseConnection& TConexao::GetConexao()
{
    EstadoConexao& estado = EstadoAtual();
    DatabaseConnection& c = estado.conexao;
    if (c.connected())
        return c;
    AlimentarParametrosConexao(c);
    ConfigurarBibliotecaCliente();
    // A login that did not restore under the scrambler key is held as "":
    // connecting with it would only bring the server's refusal, which hides
    // the cause, so nothing is sent to the server.
    const std::vector<std::string> naoRestaurados = estado.aplicUso.ErrosRestauracao();
    if (!naoRestaurados.empty()) {
        std::string motivo;
        for (const std::string& erro : naoRestaurados)
            motivo += (motivo.empty() ? "" : "; ") + erro;
        throw TErroRestauracao(motivo);
    }
    std::vector<std::string>& erros = estado.aplicUso.MsgErros();
    try {
        c.connect();
        erros.clear();
    } catch (const std::exception& e) {
        erros.push_back(e.what());
    }
    return c;
}

void TConexao::AlimentarParametrosConexao(DatabaseConnection& c)
{
    const TConexaoBanco& dados = EstadoAtual().aplicUso.DadosConexao();
    c.disconnect();
    c.params().clear();
    (void)ValidarParametrosConexao(); // its lines are kept; the connect is tried anyway
    c.params().set("Server", dados.Host());
    c.params().set("User_Name", dados.User());
    c.params().set("Password", dados.Password());
    c.params().set("Port", std::to_string(dados.Porta()));
    c.params().set("Database", dados.Banco());
    c.params().set("DriverID", dados.DriverID());
    c.params().set("LockingMode", "Normal");
    // The database's path comes from a settings file: a link planted on the
    // way would have root open (and create) a file elsewhere.
    c.params().set("NoFollow", "True");
}

bool TConexao::ValidarParametrosConexao()
{
    TAplicUso& aplic = EstadoAtual().aplicUso;
    const TConexaoBanco& dados = aplic.DadosConexao();
    std::vector<std::string>& erros = aplic.MsgErros();
    // The classification's own reasons come first, so that clearing the last
    // attempt's lines does not lose why a login is missing.
    erros = aplic.ErrosRestauracao();
    if (dados.DriverID() == DatabaseConnection::kDriverSqlite) {
        if (dados.Banco().empty())
            erros.emplace_back("Database não localizado.");
    } else if (dados.DriverID() == DatabaseConnection::kDriverPostgres) {
        if (dados.Host().empty())
            erros.emplace_back("Server não localizado.");
        if (dados.Banco().empty())
            erros.emplace_back("Database não localizado.");
        if (dados.Password().empty())
            erros.emplace_back("Password não localizado.");
        if (dados.User().empty())
            erros.emplace_back("User não localizado.");
        if (dados.Porta() == 0)
            erros.emplace_back("Porta não localizado.");
        if (dados.VersaoVeltraCompativel() == "0")
            erros.emplace_back("VersaoVeltraCompativel não localizado ou igual (0) a zero.");
    }
    return !erros.empty();
}

void TConexao::ConfigurarBibliotecaCliente()
{
    EstadoConexao& estado = EstadoAtual();
    const std::string driver = estado.aplicUso.DadosConexao().DriverID();
    std::string nome;
    if (driver == DatabaseConnection::kDriverPostgres)
        nome = "libpq.dll";
    else if (driver == DatabaseConnection::kDriverSqlite)
        nome = "sqlite3.dll";
    const std::string caminho = PastaBibliotecas() + nome;
    // The empty name is tested first: without a name, caminho would be the folder itself.
    if (nome.empty() || !orvek::platform::fileExists(caminho)) {
        estado.aplicUso.MsgErros().push_back(
            "Não foi possível localizar as bibliotecas necessárias para conexão com o banco de dados \"" + nome +
            "\".");
        return;
    }
    // The engines are linked into the program, so the path is only recorded
    // for GetLink: the file shows that the installation is complete.
    (driver == DatabaseConnection::kDriverPostgres ? estado.bibliotecaPg : estado.bibliotecaSqlite) = caminho;
}

std::string TConexao::GetConexaoErros() const
{
    // Empty lines are kept here, unlike in GetErros: {"", "linha"} gives "\r\nlinha\r\n".
    std::string texto;
    for (const std::string& linha : EstadoAtual().aplicUso.MsgErros())
        texto += linha + "\r\n";
    return texto;
}

std::vector<std::string> TConexao::GetErros() const
{
    std::vector<std::string> linhas;
    for (const std::string& linha : EstadoAtual().aplicUso.MsgErros())
        if (!linha.empty())
            linhas.push_back(linha);
    return linhas;
}

std::string TConexao::GetLink() const
{
    const EstadoConexao& estado = EstadoAtual();
    const std::string& driver = estado.aplicUso.DadosConexao().DriverID();
    if (driver == DatabaseConnection::kDriverPostgres)
        return estado.bibliotecaPg;
    if (driver == DatabaseConnection::kDriverSqlite)
        return estado.bibliotecaSqlite;
    return {};
}

std::string TConexao::TestarParametrosConexao(const std::string& aServer, const std::string& aUser,
                                              const std::string& aPassWord, const std::string& aPort,
                                              const std::string& aDatabase, const std::string& aDriveID)
{
    // Being local, it closes when the function returns, on either path. It needs its own hook, as
    // the one set in EstadoConexao belongs to the shared connection.
    DatabaseConnection teste;
    teste.setBeforeConnect(RecusarSqlServer);
    teste.params().set("DriverID", aDriveID);
    teste.params().set("Server", aServer);
    teste.params().set("Database", aDatabase);
    teste.params().set("User_Name", aUser);
    // The port is passed on as the caller's text, with no conversion or range check here.
    teste.params().set("Port", aPort);
    teste.params().set("Password", aPassWord);
    try {
        teste.connect();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}
