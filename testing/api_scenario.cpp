// ApiScenario::fromFile/fromJson: the scenario file of the API test double
// (format in docs/api.md), with ZIP files built in memory from their entries.
#include "testing/api_test_double.h"
#include "testing/programa_com_versao.h"

#include "platform/json_nesting.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace orvek::testing {
namespace {

using nlohmann::json;

// Turns a scenario file into an ApiScenario. fromFile() reads and parses the text, and fromJson()
// lays its sections over the values of exampleDeploy(), with buildZip() making the archives that
// "zip" entries describe. Problems are thrown as std::runtime_error, in most cases through bad(),
// whose dotted path such as "api.token" names the place; fromFile() adds the file's name to those
// from fromJson(). As bad() never returns, the code after a failed check can rely on what was
// checked.
[[noreturn]] void bad(const std::string& where, const std::string& what)
{
    throw std::runtime_error("scenario: " + where + ": " + what);
}

// Only an absent member takes the fallback. An empty text replaces it, and null is refused like
// any other value that is not a text.
std::string textMember(const json& object, const char* name, const std::string& where, std::string fallback)
{
    const auto it = object.find(name);
    if (it == object.end())
        return fallback;
    if (!it->is_string())
        bad(where + "." + name, "must be a text");
    return it->get<std::string>();
}

// There is no fallback here: an absent member gives an empty list, so the caller overwrites
// whatever list it held before.
json arrayMember(const json& object, const char* name, const std::string& where)
{
    const auto it = object.find(name);
    if (it == object.end())
        return json::array();
    if (!it->is_array())
        bad(where + "." + name, "must be a list");
    for (const auto& e : *it)
        if (!e.is_object())
            bad(where + "." + name, "every element must be an object");
    return *it;
}

// A ZIP archive of the given entries (name -> contents), built in memory.
std::string buildZip(const json& entries, const std::string& where)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!source)
        bad(where, "cannot create a ZIP buffer");
    // The archive takes over one reference to the source and drops it when closed. This second one
    // keeps the buffer alive so the finished bytes can be read back; `keep` releases it on every
    // exit.
    zip_source_keep(source);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(source, zip_source_free);
    zip_t* opened = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!opened) {
        zip_source_free(source);   // the reference a failed open did not take
        bad(where, "cannot open a ZIP buffer");
    }
    // Discarded on every early exit; zip_close takes it over on success.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, zip_discard);
    // json objects keep their keys sorted, so entries are added in order of name, not in the order
    // of the scenario file.
    for (const auto& [name, contents] : entries.items()) {
        // A text is the entry's contents; {"versao": "A.B.C.D"} a program file
        // of that version (see programa_com_versao.h).
        std::string data;
        if (contents.is_string()) {
            data = contents.get<std::string>();
        } else if (contents.is_object() && contents.size() == 1 && contents.contains("versao") &&
                   contents["versao"].is_string()) {
            // The program's name is the entry's without folders and last extension:
            // "bin/App.v2.exe" gives "App.v2". Without a slash find_last_of() returns npos, and
            // adding 1 wraps it to 0, which keeps the whole name.
            const std::string base = name.substr(name.find_last_of('/') + 1);
            try {
                data = programaComVersao(base.substr(0, base.rfind('.')), contents["versao"].get<std::string>());
            } catch (const std::runtime_error& e) {
                bad(where + "." + name, e.what());
            }
        } else {
            bad(where + "." + name, "must be a text or {\"versao\": \"A.B.C.D\"}");
        }
        // The data must outlive zip_close; the archive frees this copy.
        void* copy = std::malloc(data.size() ? data.size() : 1);
        // malloc(0) may return null, so an empty entry asks for one byte; null then means only
        // that memory ran out.
        if (!copy)
            bad(where + "." + name, "out of memory");
        std::memcpy(copy, data.data(), data.size());
        // The final 1 makes libzip release the buffer with free(), which is why it comes from
        // malloc(). Until this call succeeds the buffer is still ours.
        zip_source_t* file = zip_source_buffer(archive.get(), copy, data.size(), 1);
        if (!file) {
            std::free(copy);
            bad(where + "." + name, "cannot add the entry");
        }
        if (zip_file_add(archive.get(), name.c_str(), file, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // A failed add leaves the source with us. Freeing it also frees the copy it owns, so a
            // separate free() would release that twice.
            zip_source_free(file);
            bad(where + "." + name, "cannot add the entry");
        }
    }
    if (zip_close(archive.get()) != 0)
        bad(where, "cannot write the ZIP");
    // A successful zip_close() has already freed the archive, and discarding it again would be a
    // double free. After a failed one it is still open, and the unique_ptr discards it.
    archive.release();
    if (zip_source_open(source) != 0)
        bad(where, "cannot read the ZIP back");
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    // A failed tell gives a negative size, which must not reach the cast, where it would become a
    // huge length.
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0 && zip_source_read(source, out.data(), static_cast<zip_uint64_t>(size)) != size)
        bad(where, "cannot read the ZIP back");
    zip_source_close(source);
    return out;
}

} // namespace

ApiScenario ApiScenario::fromJson(const nlohmann::json& root, const std::filesystem::path& baseDir)
{
    if (!root.is_object())
        bad("the file", "must hold one JSON object");
    // Texts left out keep the example's values, but lists do not: {"api": {"token": "x"}} changes
    // the token, keeps usuario and senha, and empties versoesProduto and pacotes. Leaving out the
    // whole "api" section keeps them all.
    ApiScenario s = exampleDeploy();
    if (root.contains("api")) {
        const json& api = root["api"];
        if (!api.is_object())
            bad("api", "must be an object");
        s.usuario = textMember(api, "usuario", "api", s.usuario);
        s.senha = textMember(api, "senha", "api", s.senha);
        s.token = textMember(api, "token", "api", s.token);
        s.tokenEstacao = textMember(api, "tokenEstacao", "api", s.tokenEstacao);
        s.versoesProduto = arrayMember(api, "versoes", "api");
        s.pacotes = arrayMember(api, "pacotes", "api");
    }
    if (root.contains("versao")) {
        const json& versao = root["versao"];
        if (!versao.is_object())
            bad("versao", "must be an object");
        s.cnpjVersao = textMember(versao, "cnpj", "versao", s.cnpjVersao);
        s.chaveVersao = textMember(versao, "chave", "versao", s.chaveVersao);
        s.tokenVersao = textMember(versao, "token", "versao", s.tokenVersao);
        s.versoesSistema = arrayMember(versao, "versoes", "versao");
    }
    if (root.contains("arquivos")) {
        const json& files = root["arquivos"];
        if (!files.is_object())
            bad("arquivos", "must be an object");
        for (const auto& [path, entrada] : files.items()) {
            const std::string where = "arquivos." + path;
            // With exactly one member allowed, the order of the branches below cannot decide
            // between two kinds of contents.
            if (!entrada.is_object() || entrada.size() != 1)
                bad(where, "must be an object with one of \"texto\", \"arquivo\", \"zip\"");
            if (entrada.contains("texto") && entrada["texto"].is_string()) {
                s.arquivos[path] = entrada["texto"].get<std::string>();
            } else if (entrada.contains("arquivo") && entrada["arquivo"].is_string()) {
                // A relative name is taken from baseDir; an absolute one replaces it, as operator/
                // does for paths.
                const auto file = baseDir / entrada["arquivo"].get<std::string>();
                std::ifstream in(file, std::ios::binary);
                if (!in)
                    bad(where, "cannot read \"" + file.string() + "\"");
                std::ostringstream data;
                data << in.rdbuf();
                s.arquivos[path] = data.str();
            } else if (entrada.contains("zip") && entrada["zip"].is_object()) {
                s.arquivos[path] = buildZip(entrada["zip"], where + ".zip");
            } else {
                bad(where, "must be an object with one of \"texto\", \"arquivo\", \"zip\"");
            }
        }
    }
    return s;
}

std::string ApiScenario::zip(const nlohmann::json& entries)
{
    // Without this test a list would be accepted, with its indexes "0", "1" and so on as entry
    // names.
    if (!entries.is_object())
        bad("zip", "must be an object of entry name -> contents");
    return buildZip(entries, "zip");
}

ApiScenario ApiScenario::fromFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("scenario: cannot read \"" + file.string() + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    // Measured on the raw text, before the parser builds a tree as deep as the file asks for.
    if (!orvek::platform::jsonNestingWithin(text.str()))
        throw std::runtime_error("scenario: \"" + file.string() + "\" nests deeper than " +
                                 std::to_string(orvek::platform::kMaxJsonDepth) + " levels");
    // The false turns parse exceptions off; malformed text comes back as a discarded value, tested
    // next.
    const json root = json::parse(text.str(), nullptr, false);
    if (root.is_discarded())
        throw std::runtime_error("scenario: \"" + file.string() + "\" is not valid JSON");
    try {
        // Passing the parent folder makes "arquivo" names relative to the scenario file, whatever
        // the current directory is.
        return fromJson(root, file.parent_path());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("\"" + file.string() + "\": " + e.what());
    }
}

} // namespace orvek::testing
