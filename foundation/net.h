// TNet: the connectivity test and the two HTTP downloads.
//
// Both downloads go through libcurl with the same rules: only http and https,
// redirects are not followed, certificates are verified against the system
// store plus [Seguranca] ArquivoCA of the deployment settings when set, and a
// transfer ends with an error when it cannot connect within the connect
// time-out, receives no byte for the stall time-out, receives fewer than the
// floor's bytes a second over that time, or the process's stop request
// (platform/stop_request.h) is raised, within about a second. The body is streamed to
// a temporary file beside the target and renamed over it only when the whole
// body arrived, so a failure never leaves a half file where the target stands
// (a target that was there before stays as it was).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TNetTempos {
    long ConexaoMs = 30000;    // connect time-out (name resolution included)
    long ParadaSegundos = 60;  // the transfer fails when no byte arrives for this long
    long VelocidadeMinima = 1024;  // ... or fewer bytes a second than this arrive over ParadaSegundos
};

// What a caller of BaixarHTTP may add to the request and learn of its course.
struct TNetOpcoes {
    std::string AgenteUsuario;            // User-Agent; "" sends the program's file name
    std::vector<std::string> Cabecalhos;  // further "Name: value" header lines
    // Called on the calling thread while the body arrives, with the size the
    // server announced (0 when it announced none) and the bytes received so
    // far; returning false cancels the transfer.
    std::function<bool(int64_t pTotal, int64_t pRecebido)> AoProgredir;
};

class TNet {
public:
    // Downloads the URL pArqOri into the Windows-form (or native) file pArqDesd.
    // Returns true when the whole body was written. Raises std::runtime_error
    // with the reason otherwise: the status line for an HTTP status that is not
    // 2xx (redirects included, e.g. "HTTP/1.1 404 Not Found"), the transfer
    // error (refused, time-out, cut body, certificate), or the file's error; a
    // target whose folder is missing raises before any request is sent.
    // Blocks until the transfer ends.
    static bool BaixarHTTP(const std::string& pArqOri, const std::string& pArqDesd);

    // As above, with the request's headers and the progress of pOpcoes; a
    // transfer cancelled by AoProgredir raises "transferência cancelada" and
    // leaves no file. A header line holding CR or LF is refused before any
    // request is sent.
    static bool BaixarHTTP(const std::string& pArqOri, const std::string& pArqDesd, const TNetOpcoes& pOpcoes);

    // Downloads ArqOrigem into ArqDestino. Returns true when the transfer
    // succeeded with a 2xx status and ArqDestino exists; false on any network
    // or HTTP failure. Raises std::system_error when the local file cannot be
    // created or written (e.g. its folder does not exist). Blocks.
    static bool DownloadArquivo(const std::string& ArqOrigem, const std::string& ArqDestino);

    // True when a TCP connection to the connectivity-test host, [Conectividade]
    // Host of the deployment settings ("name" or "name:port"; port 80 when
    // none is given; a leading "http://" and a path are ignored), opens within 300 ms. False on any error, a missing
    // setting included. Ignores proxies. Blocks for at most about 300 ms.
    static bool status();

    // The time-outs of the downloads, process-wide (tests shorten them).
    static TNetTempos Tempos();
    static void DefinirTempos(const TNetTempos& pTempos);
};
