// ApiTestDouble: a real HTTP server on 127.0.0.1 that stands for the maker's
// update API ("/api"), version-check API ("/up") and download area ("/ftp/"),
// answering from a scenario and scripted per test. It checks every request
// strictly (method, route, member names and types, the bearer header) and
// records every request.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/http_test_server.h"

namespace orvek::testing {

class ScopedOrvekRoot;

// One answer given instead of the scenario's.
struct ScriptedResponse {
    int status = 200;
    std::string body;                            // sent as it stands (malformed JSON, huge bodies)
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};          // waits first; cut short when the double stops
    bool breakConnection = false;                // announces the body, sends half of it, closes

    static ScriptedResponse json(const nlohmann::json& value, int status = 200);   // the bare value
    static ScriptedResponse wrapped(const nlohmann::json& value);                  // {"value": value}
    static ScriptedResponse error(int status, const std::string& code, const std::string& message);
    static ScriptedResponse noContent();                                           // 204, no body
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (any letter case), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
    // The body as JSON; a discarded value when it is not JSON.
    nlohmann::json json() const;
};

// What the model answers; see docs/api.md for its JSON file form.
struct ApiScenario {
    // update API
    std::string usuario, senha, token, tokenEstacao;
    nlohmann::json versoesProduto = nlohmann::json::array();   // TVersao_Sistema objects
    nlohmann::json pacotes = nlohmann::json::array();          // TVersao_Pacote objects
    // version-check API
    std::string cnpjVersao, chaveVersao, tokenVersao;
    nlohmann::json versoesSistema = nlohmann::json::array();   // TAtualizacaoSistemas objects
    // download area: path below "/ftp/" -> file contents
    std::map<std::string, std::string> arquivos;

    // The accounts of docs/Orvek_Deploy.example.ini, no versions, packages or files.
    static ApiScenario exampleDeploy();
    // Reads a scenario file; paths of files it names are relative to its
    // folder. Raises std::runtime_error naming the file and the member at fault.
    static ApiScenario fromFile(const std::filesystem::path& file);
    static ApiScenario fromJson(const nlohmann::json& json, const std::filesystem::path& baseDir);
    // A ZIP archive, in memory, of the entries (entry name -> text contents).
    // Raises std::runtime_error for an entry that is not a text.
    static std::string zip(const nlohmann::json& entries);
};

class ApiTestDouble {
public:
    struct Options {
        int port = 0;                       // 0: an ephemeral port
        bool reportToGtest = true;          // failures not taken are gtest failures at destruction
        std::function<void(const std::string&)> onFailure;   // also called for each failure, on the server thread
        std::function<void(const RecordedRequest&, int status)> onRequest;  // after each answer
        // Speaks HTTPS with this certificate (see http_test_server.h).
        std::optional<SelfSignedCertificate> certificate;
    };

    explicit ApiTestDouble(ApiScenario scenario = ApiScenario::exampleDeploy());
    ApiTestDouble(ApiScenario scenario, Options options);
    ~ApiTestDouble();
    ApiTestDouble(const ApiTestDouble&) = delete;
    ApiTestDouble& operator=(const ApiTestDouble&) = delete;

    int port() const;
    std::string url(std::string_view path = "") const;   // "http(s)://127.0.0.1:<port>" + path
    std::string updateApiUrl() const { return url("/api"); }
    std::string versionApiUrl() const { return url("/up"); }
    std::string downloadUrl() const { return url("/ftp/"); }

    // Points [ApiAtualizacao] Url, [ApiVersao] Url and [Download] Url of the
    // root's deployment settings at this double.
    void configure(const ScopedOrvekRoot& root) const;

    // The next requests to path ("/up/LoginService/Login", "/ftp/a.zip") get
    // these answers in order; afterwards the scenario answers again. Strict
    // checks still apply to scripted routes.
    void script(const std::string& path, std::vector<ScriptedResponse> responses);
    void scriptAlways(const std::string& path, ScriptedResponse response);
    void serveFile(const std::string& pathBelowFtp, std::string contents);
    void setScenario(ApiScenario scenario);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(std::string_view path) const;
    std::vector<nlohmann::json> stationReports() const;   // the "estacao" objects received
    // The strict-check failures so far; they are no longer reported at destruction.
    std::vector<std::string> takeFailures();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace orvek::testing
