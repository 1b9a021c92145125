// TNet: see net.h.
#include "foundation/net.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/deploy_settings.h"
#include "platform/stop_request.h"
#include "platform/win_path.h"

namespace {
namespace fs = std::filesystem;
using orvek::platform::DeploySettings;

// Guards g_tempos, which DefinirTempos may change while another thread starts a download.
std::mutex g_temposMutex;
TNetTempos g_tempos;

// curl_global_init is not thread-safe; do it once for the process.
void iniciarCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets CurlPtr release the handle on every return path.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Says which side failed. DownloadArquivo throws for kArquivo and returns false for the others,
// while BaixarHTTP throws for each of them.
enum class Falha { kNenhuma, kArquivo, kRede, kHttp };

struct Resultado {
    Falha falha = Falha::kNenhuma;
    std::string mensagem;
    std::string texto;   // the file error without the system's text (std::system_error adds it)
    std::error_code codigo;
};

// What the curl callbacks share with baixar. A callback can only tell curl to abort, so it leaves
// the reason here, and baixar turns it into a message after the transfer.
struct Estado {
    std::FILE* arquivo = nullptr;
    CURL* curl = nullptr;
    fs::path destino;
    std::string linhaStatus;
    bool statusRecusado = false;
    int erroGravacao = 0;
    // Stall detection: the time the byte count last moved.
    long paradaSegundos = 60;
    const TNetOpcoes* opcoes = nullptr;
    bool cancelado = false;
    // Below any real count, so the first progress call, even with 0 bytes, counts as movement and
    // starts the stall clock there.
    curl_off_t ultimoTotal = -1;
    std::chrono::steady_clock::time_point ultimoAvanco = std::chrono::steady_clock::now();
    bool parado = false;
    bool interrompido = false;   // a stop request ended it
};

bool status2xx(long code) { return code >= 200 && code <= 299; }

size_t aoReceberCabecalho(char* data, size_t size, size_t count, void* user)
{
    auto* estado = static_cast<Estado*>(user);
    // The header data has no terminating zero, so the length must be given.
    std::string linha(data, size * count);
    if (linha.rfind("HTTP/", 0) == 0) {
        // Trims the line for use as an error message: "HTTP/1.1 404 Not Found\r\n" becomes
        // "HTTP/1.1 404 Not Found".
        while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n' || linha.back() == ' '))
            linha.pop_back();
        estado->linhaStatus = linha;   // the last one wins (after a "100 Continue")
    }
    // Anything but the full size would make curl abort the transfer.
    return size * count;
}

size_t aoReceberDados(char* data, size_t size, size_t count, void* user)
{
    auto* estado = static_cast<Estado*>(user);
    long code = 0;
    // Asked at each block, since the status is known by the time body data arrives.
    curl_easy_getinfo(estado->curl, CURLINFO_RESPONSE_CODE, &code);
    if (!status2xx(code)) {
        // An error page is not wanted on disk; stop reading it.
        estado->statusRecusado = true;
        return 0;
    }
    const size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, estado->arquivo) != bytes) {
        // Falls back to EIO so the value is never 0, which baixar reads as no write error.
        estado->erroGravacao = errno != 0 ? errno : EIO;
        return 0;
    }
    return bytes;
}

// Besides curl's low-speed floor (an average over the stall time-out), the
// transfer fails once no byte has arrived for the stall time-out, waiting for
// the first header included, which the floor does not watch.
int aoProgredir(void* user, curl_off_t total, curl_off_t recebido, curl_off_t, curl_off_t)
{
    auto* estado = static_cast<Estado*>(user);
    // A stop of the service ends the transfer here, not when its last byte came.
    if (orvek::platform::stopRequested()) {
        estado->interrompido = true;
        return 1;
    }
    // Asked at each progress call, also when no new bytes came, so a caller can cancel a transfer
    // that is waiting.
    if (estado->opcoes && estado->opcoes->AoProgredir && !estado->opcoes->AoProgredir(total, recebido)) {
        estado->cancelado = true;
        return 1;
    }
    const auto agora = std::chrono::steady_clock::now();
    // Any change in the count restarts the clock; only an unchanged count goes on to the stall
    // check.
    if (recebido != estado->ultimoTotal) {
        estado->ultimoTotal = recebido;
        estado->ultimoAvanco = agora;
        return 0;
    }
    if (agora - estado->ultimoAvanco >= std::chrono::seconds(estado->paradaSegundos)) {
        estado->parado = true;
        return 1;
    }
    return 0;
}

std::string nomePrograma()
{
    std::error_code ec;
    // The link names the running executable. If it cannot be read, the path is empty and the fixed
    // name below is used.
    const std::string nome = fs::read_symlink("/proc/self/exe", ec).filename().string();
    return nome.empty() ? std::string("Orvek_Update") : nome;
}

// Keeps the text both with and without the system's description: mensagem for the runtime_error of
// BaixarHTTP, texto for the system_error of DownloadArquivo.
Resultado falhaArquivo(int erro, const std::string& texto)
{
    Resultado r;
    r.falha = Falha::kArquivo;
    r.codigo = std::error_code(erro, std::generic_category());
    r.texto = texto;
    r.mensagem = texto + ": " + r.codigo.message();
    return r;
}

// A temporary name beside the target, created exclusively: the rename that
// publishes it then stays within one file system.
std::FILE* criarTemporario(const fs::path& destino, fs::path& temporario, int& erro)
{
    std::random_device rd;
    // Only a name already taken is worth another random suffix. Any other error returns at once,
    // and after eight collisions erro still holds EEXIST.
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
        char sufixo[32];
        std::snprintf(sufixo, sizeof sufixo, ".part-%08x", static_cast<unsigned>(rd()));
        // For a target "dados.zip" this gives a hidden name such as ".dados.zip.part-0012ab34" in
        // the same folder.
        temporario = destino.parent_path() / ("." + destino.filename().string() + sufixo);
        errno = 0;
        // The "x" makes the open fail if the file exists, and the "e" keeps the descriptor from
        // being inherited by programs this process starts.
        if (std::FILE* f = std::fopen(temporario.c_str(), "wbxe"))
            return f;
        erro = errno != 0 ? errno : EIO;
        if (erro != EEXIST)
            return nullptr;
    }
    return nullptr;
}

struct CurlListaDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Downloads into a temporary file and renames it over the target only after a complete 2xx
// transfer, so a failed download leaves an existing target as it was. Failures come back in the
// Resultado; the public methods decide whether to throw.
Resultado baixar(const std::string& url, const std::string& destinoTexto, const TNetOpcoes& opcoes)
{
    // A line break inside an entry would end that header and begin another, so the request is
    // refused before anything is created or sent.
    for (const auto& linha : opcoes.Cabecalhos)
        if (linha.find_first_of("\r\n") != std::string::npos) {
            Resultado r;
            r.falha = Falha::kRede;
            r.mensagem = "cabeçalho HTTP inválido (quebra de linha)";
            return r;
        }

    const auto destino = orvek::platform::toNativePath(destinoTexto);
    if (!destino || destino->filename().empty())
        return falhaArquivo(EINVAL, "destino inválido \"" + destinoTexto + "\"");

    std::optional<fs::path> ca;
    if (auto valor = DeploySettings::optional("Seguranca", "ArquivoCA")) {
        ca = orvek::platform::toNativePath(*valor);
        std::error_code ec;
        // A configured file that cannot be used is an error; falling back to the system store
        // would hide the wrong setting.
        if (!ca || !fs::is_regular_file(*ca, ec)) {
            Resultado r;
            r.falha = Falha::kRede;
            r.mensagem = "\"" + DeploySettings::nativePath().string() + "\": [Seguranca] ArquivoCA \"" + *valor +
                         "\" não encontrado";
            return r;
        }
    }

    // The file comes first, so a target that cannot be written fails before
    // any request is sent.
    fs::path temporario;
    int erro = 0;
    std::unique_ptr<std::FILE, FileCloser> arquivo(criarTemporario(*destino, temporario, erro));
    if (!arquivo)
        return falhaArquivo(erro, "não foi possível criar \"" + destino->string() + "\"");
    // curl hands over large blocks; a stdio buffer on top would only copy them.
    std::setvbuf(arquivo.get(), nullptr, _IONBF, 0);

    // Closes the file and then removes it. Every failure between here and the final close must
    // call this, or the partial file stays beside the target.
    auto descartar = [&] {
        arquivo.reset();
        std::error_code ec;
        fs::remove(temporario, ec);
    };

    iniciarCurl();
    CurlPtr curl(curl_easy_init());
    if (!curl) {
        descartar();
        Resultado r;
        r.falha = Falha::kRede;
        r.mensagem = "não foi possível iniciar o cliente HTTP";
        return r;
    }
    // One copy for the whole transfer, so the limits given to curl and the numbers in the messages
    // agree even if DefinirTempos runs meanwhile.
    const TNetTempos tempos = TNet::Tempos();
    const std::string agente = opcoes.AgenteUsuario.empty() ? nomePrograma() : opcoes.AgenteUsuario;
    // Must live until the transfer ends, because curl keeps the pointer and does not copy the
    // list.
    std::unique_ptr<curl_slist, CurlListaDeleter> cabecalhos;
    for (const auto& linha : opcoes.Cabecalhos)
        cabecalhos.reset(curl_slist_append(cabecalhos.release(), linha.c_str()));
    Estado estado;
    estado.opcoes = &opcoes;
    estado.arquivo = arquivo.get();
    estado.curl = curl.get();
    estado.destino = *destino;
    estado.paradaSegundos = tempos.ParadaSegundos;
    char erroCurl[CURL_ERROR_SIZE] = {0};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Limits the URL to these two schemes; curl would otherwise accept others, such as file.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 302 ends as an HTTP failure carrying its status line.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its time-outs, which is unsuitable in a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agente.c_str());
    if (cabecalhos)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, tempos.ConexaoMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, tempos.VelocidadeMinima);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, tempos.ParadaSegundos);
    // Despite the name, 0 turns the progress callback on. Without it, stop requests, cancelling
    // and the stall check would not work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, aoProgredir);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &estado);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ca) {
        // CAINFO replaces the bundle; CAPATH keeps the system store beside it.
        curl_easy_setopt(c, CURLOPT_CAINFO, ca->c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erroCurl);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, aoReceberCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &estado);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, aoReceberDados);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &estado);

    const CURLcode rc = curl_easy_perform(c);
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);

    Resultado r;
    // The recorded reasons are tested before rc, since curl reports an abort by a callback only as
    // a general write or callback error. A full disk, for example, gives the system's own error
    // text here.
    if (estado.erroGravacao != 0) {
        descartar();
        return falhaArquivo(estado.erroGravacao, "erro ao gravar \"" + destino->string() + "\"");
    }
    // A refused body also ends as a write error in rc, so the status has to be tested first. Code
    // 0 means no response came, and the checks below explain why.
    if (code != 0 && !status2xx(code)) {
        descartar();
        r.falha = Falha::kHttp;
        r.mensagem = estado.linhaStatus.empty() ? "HTTP " + std::to_string(code) : estado.linhaStatus;
        return r;
    }
    if (estado.cancelado) {
        descartar();
        r.falha = Falha::kRede;
        r.mensagem = "transferência cancelada";
        return r;
    }
    if (estado.parado) {
        descartar();
        r.falha = Falha::kRede;
        r.mensagem = "transferência parada: nenhum byte recebido em " + std::to_string(tempos.ParadaSegundos) + " s";
        return r;
    }
    if (estado.interrompido) {
        descartar();
        r.falha = Falha::kRede;
        r.mensagem = "transferência interrompida: parada solicitada";
        return r;
    }
    // Requires some bytes to have arrived. A time-out while connecting has none and falls through
    // to curl's own text below.
    if (rc == CURLE_OPERATION_TIMEDOUT && estado.ultimoTotal > 0) {
        // A trickle stays above the stall check and under the floor.
        descartar();
        r.falha = Falha::kRede;
        r.mensagem = "transferência lenta demais: menos de " + std::to_string(tempos.VelocidadeMinima) +
                     " bytes/s em " + std::to_string(tempos.ParadaSegundos) + " s";
        return r;
    }
    if (rc != CURLE_OK) {
        descartar();
        r.falha = Falha::kRede;
        // The buffer was zeroed beforehand, so a first character other than zero means curl wrote
        // a detailed message.
        r.mensagem = erroCurl[0] != '\0' ? std::string(erroCurl) : std::string(curl_easy_strerror(rc));
        return r;
    }
    // Released so that the result of closing can be checked; left to the deleter, a late write
    // error would go unseen.
    std::FILE* aberto = arquivo.release();
    if (std::fclose(aberto) != 0) {
        const int e = errno != 0 ? errno : EIO;
        std::error_code ec;
        fs::remove(temporario, ec);
        return falhaArquivo(e, "erro ao gravar \"" + destino->string() + "\"");
    }
    std::error_code ec;
    // Within one file system the rename replaces an existing target in one step, so a reader finds
    // either the old file or the new one.
    fs::rename(temporario, *destino, ec);
    if (ec) {
        fs::remove(temporario, ec);
        return falhaArquivo(ec.value(), "não foi possível substituir \"" + destino->string() + "\"");
    }
    return r;
}

std::string urlDoHost(std::string host)
{
    // A host written as an address ("http://name/") still names the host.
    for (const char* esquema : {"http://", "https://"})
        if (host.rfind(esquema, 0) == 0)
            host.erase(0, std::string(esquema).size());
    if (const size_t barra = host.find('/'); barra != std::string::npos)
        host.resize(barra);
    if (host.empty())
        return {};
    // One colon separates a port; more than one without a leading bracket can only be an IPv6
    // address, so "::1" becomes "[::1]".
    const size_t dois = std::count(host.begin(), host.end(), ':');
    if (dois > 1 && host.front() != '[')
        host = "[" + host + "]";   // a bare IPv6 literal
    const size_t fecha = host.rfind(']');
    const size_t porta = host.rfind(':');
    // A colon counts as a port separator only after the closing bracket. In "[::1]" the last colon
    // is at 2 and the bracket at 4, so there is no port; in "[::1]:8080" the colon is at 5.
    const bool temPorta = porta != std::string::npos && (fecha == std::string::npos || porta > fecha);
    return "http://" + host + (temPorta ? "" : ":80") + "/";
}

} // namespace

TNetTempos TNet::Tempos()
{
    // Returns a copy made under the lock, so the caller can use it without holding the mutex.
    const std::lock_guard<std::mutex> lock(g_temposMutex);
    return g_tempos;
}

void TNet::DefinirTempos(const TNetTempos& pTempos)
{
    const std::lock_guard<std::mutex> lock(g_temposMutex);
    g_tempos = pTempos;
}

bool TNet::BaixarHTTP(const std::string& pArqOri, const std::string& pArqDesd)
{
    return BaixarHTTP(pArqOri, pArqDesd, TNetOpcoes{});
}

// Success is the only normal return; each kind of failure leaves as a runtime_error with the
// message from baixar.
bool TNet::BaixarHTTP(const std::string& pArqOri, const std::string& pArqDesd, const TNetOpcoes& pOpcoes)
{
    const Resultado r = baixar(pArqOri, pArqDesd, pOpcoes);
    if (r.falha != Falha::kNenhuma)
        throw std::runtime_error(r.mensagem);
    return true;
}

// Treats failures by kind: a file that cannot be written throws a system_error with its code,
// while a network or HTTP failure returns false.
bool TNet::DownloadArquivo(const std::string& ArqOrigem, const std::string& ArqDestino)
{
    const Resultado r = baixar(ArqOrigem, ArqDestino, TNetOpcoes{});
    if (r.falha == Falha::kArquivo)
        throw std::system_error(r.codigo, r.texto);
    if (r.falha != Falha::kNenhuma)
        return false;
    return orvek::platform::fileExists(ArqDestino);
}

// Tells whether the configured host accepts a TCP connection. It sends no request, so an answer of
// true says nothing about what the server would reply.
bool TNet::status()
{
    const auto host = DeploySettings::optional("Conectividade", "Host");
    if (!host)
        return false;
    iniciarCurl();
    CurlPtr curl(curl_easy_init());
    if (!curl)
        return false;
    const std::string url = urlDoHost(*host);
    if (url.empty())
        return false;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    // Bypasses any proxy set in the environment; otherwise the connection would test the proxy and
    // not the host.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 300L);
    // Caps the whole attempt, name lookup included, at 300 ms, so a slow host reads as
    // unreachable.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 300L);
    return curl_easy_perform(c) == CURLE_OK;
}
