// The API contracts the test double checks: see api_contract_checks.h.
#include "testing/api_contract_checks.h"

#include <algorithm>
#include <regex>
#include <set>
#include <vector>

namespace orvek::testing::api_contract {
namespace {

using nlohmann::json;

// Checks a request against two static tables: the routes with the members each body must hold, and
// the members of the station object. checkBody() finds the route, compares the body with its
// member list in checkMembers(), then adds the rules on values that the tables cannot express.
// Problems are joined into one text instead of stopping at the first, so a single call reports a
// body's faults together and an empty text means it fits.
enum class Kind { kText, kDateTime, kInt, kNullableInt, kNullableDateTime, kObject };

struct Member {
    const char* name;
    Kind kind;
};

struct Route {
    const char* path;
    bool isLogin;
    std::vector<Member> members;
};

// route() hands out pointers into this table, so it has to stay one static object; returned by
// value, it would leave them dangling.
const std::vector<Route>& routes()
{
    static const std::vector<Route> table = {
        {"/api/LoginService/Login", true, {{"Emp", Kind::kText}, {"chave", Kind::kText}}},
        {"/api/VersaoSistema/Dados",
         false,
         {{"CNPJ", Kind::kText}, {"Sistema", Kind::kText}, {"Versao", Kind::kText}, {"DataLancamento", Kind::kDateTime}}},
        {"/api/VersaoSistema/Pacotes", false, {{"CNPJ", Kind::kText}, {"Serial", Kind::kText}}},
        {"/api/Emp/EmpresaEstacao", false, {{"estacao", Kind::kObject}}},
        {"/api/Emp/getEmpresas", false, {{"campo", Kind::kText}, {"valor", Kind::kText}}},
        {"/up/LoginService/Login", true, {{"Emp", Kind::kText}, {"chave", Kind::kText}, {"disp", Kind::kText}}},
        {"/up/LoginService/LogarMobile", true, {{"Usuario", Kind::kText}, {"senha", Kind::kText}, {"disp", Kind::kText}}},
        {"/up/VersaoSistema/Versao", false, {{"Projeto", Kind::kText}, {"Revisao", Kind::kText}, {"data", Kind::kText}}},
    };
    return table;
}

// TEmpresa_Estacao as the server expects it, by property name.
const std::vector<Member>& stationMembers()
{
    static const std::vector<Member> table = {
        {"id", Kind::kInt},
        {"empresa_cnpj", Kind::kText},
        {"estacao", Kind::kText},
        {"dominio", Kind::kText},
        {"usuario", Kind::kText},
        {"iplocal", Kind::kText},
        {"serialhd", Kind::kText},
        {"WinVersao", Kind::kText},
        {"appversao", Kind::kText},
        {"dt_ini", Kind::kDateTime},
        {"dt_alt", Kind::kDateTime},
        {"versao_veltra", Kind::kText},
        {"dt_veltra", Kind::kDateTime},
        {"versao_pdv", Kind::kText},
        {"dt_pdv", Kind::kDateTime},
        {"config_ini", Kind::kText},
        {"config_origem", Kind::kNullableInt},
        {"config_banco", Kind::kNullableInt},
        {"config_veltra", Kind::kText},
        {"config_pdv", Kind::kText},
        {"config_tempo", Kind::kNullableInt},
        {"config_servidor_ini", Kind::kText},
        {"config_pasta_atualiza", Kind::kText},
        {"dt_iniciado", Kind::kNullableDateTime},
    };
    return table;
}

// The shape counts, not the calendar: the pattern asks for digits in fixed places. regex_match()
// must cover the whole text, so "2024-01-31T10:00:00" fits, while the same text with a fraction or
// a final "Z" does not.
bool isDateTime(const json& v)
{
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})");
    return v.is_string() && std::regex_match(v.get<std::string>(), pattern);
}

// The nullable kinds accept null as a value, but the member must still be present. A number
// written as 3.0 is held as floating point and so is not an integer here.
bool hasKind(const json& v, Kind kind)
{
    switch (kind) {
    case Kind::kText: return v.is_string();
    case Kind::kDateTime: return isDateTime(v);
    case Kind::kInt: return v.is_number_integer();
    case Kind::kNullableInt: return v.is_null() || v.is_number_integer();
    case Kind::kNullableDateTime: return v.is_null() || isDateTime(v);
    case Kind::kObject: return v.is_object();
    }
    return false;
}

// Problems of one JSON object against a member list ("" when it fits).
std::string checkMembers(const json& object, const std::vector<Member>& members, const std::string& what)
{
    // Tested first, so that a list or a text gives one problem instead of one for each member it
    // lacks.
    if (!object.is_object())
        return what + ": the body is not a JSON object";
    std::string problems;
    std::set<std::string> known;
    for (const auto& m : members) {
        known.insert(m.name);
        const auto it = object.find(m.name);
        if (it == object.end())
            problems += what + ": missing member \"" + m.name + "\"; ";
        else if (!hasKind(*it, m.kind))
            problems += what + ": member \"" + m.name + "\" has the wrong type (" + it->dump() + "); ";
    }
    // The second pass goes from the object back to the table. A misspelt member therefore gives
    // two problems: "serial" in place of "Serial" is reported as "Serial" missing and "serial"
    // unknown.
    for (const auto& [name, value] : object.items())
        if (!known.count(name))
            problems += what + ": unknown member \"" + name + "\"; ";
    return problems;
}

// An absent member and one that is not a text both read as empty, so the value rules can run on a
// body that has already failed its type check.
std::string text(const json& object, const char* member)
{
    const auto it = object.find(member);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The comparison is exact: case matters, and a path with a query or a trailing slash is not found.
const Route* route(std::string_view path)
{
    const auto& table = routes();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Route& r) { return path == r.path; });
    return it == table.end() ? nullptr : &*it;
}

} // namespace

// For an unknown path *isLogin keeps the value the caller gave it.
bool findRoute(std::string_view path, bool* isLogin)
{
    const Route* r = route(path);
    if (r && isLogin)
        *isLogin = r->isLogin;
    return r != nullptr;
}

std::string checkBody(std::string_view path, const json& body)
{
    const Route* r = route(path);
    if (!r)
        return "unknown route";
    std::string problems = checkMembers(body, r->members, "body");
    // checkMembers() has already reported this. Going on would read disp as empty and add a
    // second, misleading problem.
    if (!body.is_object())
        return problems;
    // The route table only asks that estacao be an object; its own members are compared here. The
    // contains() test must come first, since operator[] on a const object requires the key to
    // exist.
    if (path == "/api/Emp/EmpresaEstacao" && body.contains("estacao"))
        problems += checkMembers(body["estacao"], stationMembers(), "estacao");
    // Searching from position 0 makes rfind() a prefix test. It leaves out the log-in under
    // "/api", whose table has no disp.
    if (r->isLogin && path.rfind("/up/", 0) == 0 && text(body, "disp") != "ORvekServico")
        problems += "disp is \"" + text(body, "disp") + "\" instead of \"ORvekServico\"; ";
    // A missing data reads as empty and passes here, so it is reported once, by checkMembers().
    if (path == "/up/VersaoSistema/Versao" && text(body, "data") != "")
        problems += "data is not the empty text; ";
    return problems;
}

} // namespace orvek::testing::api_contract
