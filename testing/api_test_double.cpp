// ApiTestDouble: see api_test_double.h. The contract checks are in
// api_contract_checks.cpp; this file serves, scripts and records.
#include "testing/api_test_double.h"

#include <httplib.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/json_nesting.h"
#include "testing/api_contract_checks.h"
#include "testing/scoped_orvek_root.h"

namespace orvek::testing {
namespace {

using nlohmann::json;

// Dotted versions compared number by number ("3.0.0.10" > "3.0.0.9").
bool isNewer(const std::string& candidate, const std::string& current)
{
    // Splits at the dots and reads each piece with stol, so "2b" counts as 2. A piece that is no
    // number, or too large for a long, counts as 0 instead of throwing into the request handler.
    auto split = [](const std::string& s) {
        std::vector<long> parts;
        std::stringstream in(s);
        std::string piece;
        while (std::getline(in, piece, '.')) {
            try {
                parts.push_back(std::stol(piece));
            } catch (...) {
                parts.push_back(0);
            }
        }
        return parts;
    };
    auto a = split(candidate), b = split(current);
    const size_t n = std::max(a.size(), b.size());
    a.resize(n, 0);
    b.resize(n, 0);
    return a > b;
}

// A member that is absent or not a string reads as "", so callers can compare members without
// checking types first.
std::string text(const json& object, const char* member)
{
    const auto it = object.find(member);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// Sets only the log-ins and tokens; versions, packages and files keep their defaults. The tokens
// of "/api", "/up" and the station report all differ, so a client that mixes them up gets a 401.
ApiScenario ApiScenario::exampleDeploy()
{
    ApiScenario s;
    s.usuario = "teste";
    s.senha = "teste-senha-api";
    s.token = "token-api-de-teste";
    s.tokenEstacao = "teste-token-estacao";
    s.cnpjVersao = "00000000000191";
    s.chaveVersao = "teste-chave-versao";
    s.tokenVersao = "token-versao-de-teste";
    return s;
}

// Shared by the test's thread and the server's handler threads. The mutex guards what changes
// while serving: stopping, scenario, scripted, always, requests, stations and failures. The
// server, tls, port and options are set before the listening thread starts and are read without
// the lock.
struct ApiTestDouble::State {
    std::unique_ptr<httplib::Server> server;
    bool tls = false;
    std::thread thread;
    int port = 0;
    Options options;

    mutable std::mutex mutex;
    // Waited on by send during a delay, so that the destructor can cut the delay short.
    std::condition_variable stopped;
    bool stopping = false;
    ApiScenario scenario;
    std::map<std::string, std::deque<ScriptedResponse>> scripted;
    std::map<std::string, ScriptedResponse> always;
    std::vector<RecordedRequest> requests;
    std::vector<json> stations;
    std::vector<std::string> failures;

    // Takes the mutex itself, so it must not be called with it held. The callback runs after the
    // lock is released and may therefore call takeFailures() or requests() without a deadlock.
    void fail(const std::string& message)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            failures.push_back(message);
        }
        if (options.onFailure)
            options.onFailure(message);
    }

    // Queued replies go first, each used once, then the path's standing reply, which is copied and
    // so never runs out. With two queued and one standing, the third request and those after it
    // get the standing one. Nothing found means the caller answers by itself.
    std::optional<ScriptedResponse> nextScripted(const std::string& path)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto it = scripted.find(path);
        if (it != scripted.end() && !it->second.empty()) {
            ScriptedResponse r = std::move(it->second.front());
            it->second.pop_front();
            return r;
        }
        auto a = always.find(path);
        if (a != always.end())
            return a->second;
        return std::nullopt;
    }

    void send(httplib::Response& res, const ScriptedResponse& r)
    {
        if (r.delay.count() > 0) {
            std::unique_lock<std::mutex> lock(mutex);
            // The wait releases the mutex, so other requests are served during the delay. When the
            // double is stopping the wait ends early and the reply is still filled in.
            stopped.wait_for(lock, r.delay, [this] { return stopping; });
        }
        res.status = r.status;
        if (r.breakConnection) {
            // The provider runs after this method has returned, so it shares ownership of the body
            // instead of pointing into r.
            auto body = std::make_shared<std::string>(r.body);
            // Announces one byte more than the body has and sends about half of it. For a body of
            // 10 bytes the client is told 11 and gets 6, so it can't take the reply for complete.
            // An empty body announces 1 byte and sends none.
            res.set_content_provider(body->size() + 1, r.contentType,
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0 && !body->empty())
                                             sink.write(body->data(), body->size() / 2 + 1);
                                         return false;   // closes the connection mid-body
                                     });
            return;
        }
        // A reply with neither body nor type is left without content. A type alone still sets an
        // empty body of that type.
        if (!r.body.empty() || !r.contentType.empty())
            res.set_content(r.body, r.contentType.empty() ? "application/octet-stream" : r.contentType);
    }

    ScriptedResponse model(const std::string& path, const RecordedRequest& req, const json& body);
    void handle(const httplib::Request& req, httplib::Response& res);
};

ScriptedResponse ApiTestDouble::State::model(const std::string& path, const RecordedRequest& req, const json& body)
{
    // Held to the end, as every branch reads the scenario and one appends to stations. Neither
    // fail nor nextScripted may be called from here, since both lock the same mutex.
    const std::lock_guard<std::mutex> lock(mutex);
    const bool up = path.rfind("/up/", 0) == 0;
    // The log-ins are answered before the token check because they are the requests that obtain a
    // token.
    if (path == "/api/LoginService/Login") {
        if (text(body, "Emp") == scenario.usuario && text(body, "chave") == scenario.senha)
            return ScriptedResponse::wrapped(scenario.token);
        return ScriptedResponse::error(401, "LoginInvalido", "usuário ou senha inválidos");
    }
    if (path == "/up/LoginService/Login") {
        if (text(body, "Emp") == scenario.cnpjVersao && text(body, "chave") == scenario.chaveVersao)
            return ScriptedResponse::wrapped(scenario.tokenVersao);
        return ScriptedResponse::error(401, "LoginInvalido", "CNPJ ou chave inválidos");
    }
    if (path == "/up/LoginService/LogarMobile")
        return ScriptedResponse::error(401, "LoginInvalido", "usuário ou senha inválidos");

    // Every other operation wants the bearer header, exactly.
    std::vector<std::string> accepted;
    // The "/up" routes and the "/api" routes don't accept each other's tokens. The station report
    // takes either the station's own token or the one from the "/api" log-in.
    if (up)
        accepted = {scenario.tokenVersao};
    else if (path == "/api/Emp/EmpresaEstacao")
        accepted = {scenario.tokenEstacao, scenario.token};
    else
        accepted = {scenario.token};
    const auto authorization = req.header("Authorization");
    // An empty token in the scenario is passed over; otherwise a bare "Bearer " header would match
    // it.
    const bool authorised = authorization && std::any_of(accepted.begin(), accepted.end(), [&](const auto& t) {
                                return !t.empty() && *authorization == "Bearer " + t;
                            });
    // The version query is also open without any bearer header: the
    // updater's self-update asks it with no log-in. A wrong token is refused.
    const bool aberta = path == "/up/VersaoSistema/Versao" && !authorization;
    if (!authorised && !aberta)
        return ScriptedResponse::error(401, "NaoAutorizado", "token ausente ou inválido");

    if (path == "/api/VersaoSistema/Dados") {
        // The first entry of the asked system decides. The versions are compared as text: the same
        // text gives no content, any difference returns the entry, even if it is the older one,
        // and "2.0" differs from "2.0.0".
        for (const auto& v : scenario.versoesProduto)
            if (text(v, "Sistema") == text(body, "Sistema"))
                return text(v, "Versao") == text(body, "Versao") ? ScriptedResponse::noContent()
                                                                 : ScriptedResponse::wrapped(v);
        return ScriptedResponse::noContent();
    }
    if (path == "/api/VersaoSistema/Pacotes")
        return ScriptedResponse::wrapped(scenario.pacotes);
    if (path == "/api/Emp/EmpresaEstacao") {
        // Reached only after the token check, so a refused report is not kept. A body without
        // "estacao" is kept as an empty object.
        stations.push_back(body.value("estacao", json::object()));
        return ScriptedResponse::wrapped(true);
    }
    if (path == "/api/Emp/getEmpresas")
        return ScriptedResponse::wrapped(json::array());
    if (path == "/up/VersaoSistema/Versao") {
        // Unlike the query above, this one collects each entry that is numerically newer than the
        // client's revision. A client that is up to date gets an empty list, not an empty reply.
        json list = json::array();
        for (const auto& v : scenario.versoesSistema)
            if (text(v, "Sistema") == text(body, "Projeto") && isNewer(text(v, "Versao"), text(body, "Revisao")))
                list.push_back(v);
        return ScriptedResponse::wrapped(list);
    }
    // For a route that findRoute knows but no branch above answers. It gives a 404 without
    // recording a failure.
    return ScriptedResponse::error(404, "RotaDesconhecida", path);
}

void ApiTestDouble::State::handle(const httplib::Request& req, httplib::Response& res)
{
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    // httplib puts these four into the header map itself; the client didn't send them.
    for (const auto& [name, value] : req.headers)
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            rec.headers.emplace_back(name, value);
    rec.body = req.body;
    {
        // Recorded before any check, so refused requests show up in requests() too.
        const std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(rec);
    }
    // send only fills in res, and httplib writes it out once the handler returns. onRequest
    // therefore runs after any delay but before the client sees the reply.
    auto finish = [&](const ScriptedResponse& r) {
        send(res, r);
        if (options.onRequest)
            options.onRequest(rec, r.status);
    };

    // Here a scripted reply comes before the method check, so it also answers a request that is
    // not a GET. On the API routes below it comes after the checks.
    if (req.path.rfind("/ftp/", 0) == 0) {
        if (auto s = nextScripted(req.path))
            return finish(*s);
        if (req.method != "GET") {
            fail(req.method + " " + req.path + ": the download area answers GET only");
            return finish(ScriptedResponse::error(405, "MetodoInvalido", req.method));
        }
        ScriptedResponse r;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Drops the five characters of "/ftp/": "/ftp/a/b.zip" looks up "a/b.zip", the form
            // serveFile takes. A file not found is an ordinary 404, not a contract failure.
            const auto it = scenario.arquivos.find(req.path.substr(5));
            if (it == scenario.arquivos.end()) {
                r.status = 404;
                r.body = "Not Found";
                r.contentType = "text/plain";
            } else {
                r.body = it->second;
                r.contentType = "application/octet-stream";
            }
        }
        return finish(r);
    }

    bool isLogin = false;
    if (!api_contract::findRoute(req.path, &isLogin)) {
        fail(req.method + " " + req.path + ": unknown route");
        return finish(ScriptedResponse::error(404, "RotaDesconhecida", req.path));
    }
    std::string problems;
    if (req.method != "POST")
        problems += "method " + req.method + " instead of POST; ";
    // Only the start is compared, so "application/json; charset=utf-8" passes, while a missing
    // header reads as "" and is reported.
    if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
        problems += "Content-Type \"" + req.get_header_value("Content-Type") + "\" is not application/json; ";
    if (isLogin && req.has_header("Authorization"))
        problems += "the log-in request carries an Authorization header; ";
    // The nesting is checked before parsing. Text that fails that check and text that is not JSON
    // both become a discarded value, without an exception, and go on to checkBody.
    const json body = orvek::platform::jsonNestingWithin(req.body) ? json::parse(req.body, nullptr, false)
                                                                    : json(json::value_t::discarded);
    problems += api_contract::checkBody(req.path, body);
    if (!problems.empty()) {
        fail(req.method + " " + req.path + ": " + problems);
        return finish(ScriptedResponse::error(400, "RequisicaoInvalida", problems));
    }
    // Taken only when the request has passed the contract checks, so a script can't hide a
    // malformed request and a refused one uses up no queued reply. It does come before the model's
    // log-in and token checks.
    if (auto s = nextScripted(req.path))
        return finish(*s);
    return finish(model(req.path, rec, body));
}

ApiTestDouble::ApiTestDouble(ApiScenario scenario) : ApiTestDouble(std::move(scenario), Options{}) {}

ApiTestDouble::ApiTestDouble(ApiScenario scenario, Options options) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.scenario = std::move(scenario);
    s.options = std::move(options);
    if (s.options.certificate) {
        s.server = std::make_unique<httplib::SSLServer>(s.options.certificate->certFile.c_str(),
                                                        s.options.certificate->keyFile.c_str());
        if (!s.server->is_valid())
            throw std::runtime_error("ApiTestDouble: cannot load the certificate " +
                                     s.options.certificate->certFile.string());
        s.tls = true;
    } else {
        s.server = std::make_unique<httplib::Server>();
    }
    // Captures the State, which stays at one heap address until the destructor has joined the
    // thread.
    auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.handle(req, res); };
    // Put and Delete are registered so that a wrong method reaches handle, where it is recorded
    // and reported as a failure.
    s.server->Get(".*", handler);
    s.server->Post(".*", handler);
    s.server->Put(".*", handler);
    s.server->Delete(".*", handler);
    // One request a connection: no handler thread stays tied to an idle client.
    s.server->set_keep_alive_max_count(1);
    // Address reuse (a port just closed) but no port sharing: httplib's
    // default also sets SO_REUSEPORT, with which a second double on the same
    // port binds too and the two split the requests.
    s.server->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Port 0 lets the system pick a free one. A fixed port that can't be bound becomes -1, so the
    // check below covers both cases. Throwing there needs no join, as the thread has not been
    // started.
    if (s.options.port == 0)
        s.port = s.server->bind_to_any_port("127.0.0.1");
    else
        s.port = s.server->bind_to_port("127.0.0.1", s.options.port) ? s.options.port : -1;
    if (s.port <= 0)
        throw std::runtime_error("ApiTestDouble: cannot listen on 127.0.0.1:" + std::to_string(s.options.port) +
                                 " (port taken?)");
    // The socket listens already; connections wait in its backlog until the loop runs.
    s.thread = std::thread([&s] { s.server->listen_after_bind(); });
    // stop() does nothing before the loop runs, so a double destroyed at once
    // would leave it running: wait for it.
    while (!s.server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag is set under the mutex and then announced, so a delayed send can't miss it; without
// that, the join would last as long as the delay. The server stops next and the thread is joined
// before State goes away.
ApiTestDouble::~ApiTestDouble()
{
    State& s = *m_state;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
    }
    s.stopped.notify_all();
    s.server->stop();
    if (s.thread.joinable())
        s.thread.join();
    // No handler runs after the join, so the failures are read without the lock. Those already
    // fetched with takeFailures are not reported again.
    if (s.options.reportToGtest)
        for (const auto& f : s.failures)
            ADD_FAILURE() << "API test double: " << f;
}

int ApiTestDouble::port() const { return m_state->port; }

// The path is appended right after the port, so it must be empty or begin with '/'.
std::string ApiTestDouble::url(std::string_view path) const
{
    return (m_state->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_state->port) +
           std::string(path);
}

void ApiTestDouble::configure(const ScopedOrvekRoot& root) const
{
    root.setDeploy("ApiAtualizacao", "Url", updateApiUrl());
    root.setDeploy("ApiVersao", "Url", versionApiUrl());
    root.setDeploy("Download", "Url", downloadUrl());
}

// Adds to what is already queued for the path. The path is the full one of the request,
// "/ftp/a.zip" for a download, whereas serveFile takes "a.zip".
void ApiTestDouble::script(const std::string& path, std::vector<ScriptedResponse> responses)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    auto& queue = m_state->scripted[path];
    for (auto& r : responses)
        queue.push_back(std::move(r));
}

// Replaces an earlier standing reply for the path; it shows only while the path's queue is empty.
void ApiTestDouble::scriptAlways(const std::string& path, ScriptedResponse response)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->always[path] = std::move(response);
}

void ApiTestDouble::serveFile(const std::string& pathBelowFtp, std::string contents)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->scenario.arquivos[pathBelowFtp] = std::move(contents);
}

// Replaces the whole scenario, including files added with serveFile. Scripts and recorded requests
// stay, and a token the client got earlier is refused if the new scenario has another.
void ApiTestDouble::setScenario(ApiScenario scenario)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->scenario = std::move(scenario);
}

std::vector<RecordedRequest> ApiTestDouble::requests() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->requests;
}

std::vector<RecordedRequest> ApiTestDouble::requestsTo(std::string_view path) const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : m_state->requests)
        if (r.path == path)
            out.push_back(r);
    return out;
}

// Holds the reports the model accepted; one answered by a scripted reply appears only in
// requests().
std::vector<nlohmann::json> ApiTestDouble::stationReports() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->stations;
}

// Empties the list, so a test that expects failures takes them here and the destructor has nothing
// left to report.
std::vector<std::string> ApiTestDouble::takeFailures()
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return std::exchange(m_state->failures, {});
}

} // namespace orvek::testing
