// TMaquinaUtil / TMaquinaDados: this station's identity (name, domain, user,
// local IP, disk serial, system version), kept as one process-wide record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The six identity texts of this computer.
class TMaquinaDados {
public:
    virtual ~TMaquinaDados() = default;

    std::string Estacao;   // computer name
    std::string Dominio;   // the user's domain
    std::string Usuario;   // user name
    std::string Iplocal;   // local IPv4 address, dotted
    std::string SerialHD;  // disk serial, 8 upper-case hexadecimal digits
    std::string WinVersao; // system product, version and build

    // Appends the six station lines ("Estação: ", "Domínio: ", "Usuário: ",
    // "Iplocal: ", "SerialHD: ", "WinVersao: ", each with its value) after what
    // pDados already holds.
    void AddDadosList(std::vector<std::string>& pDados) const;

    // The six station lines in a list the record owns, rebuilt at every read
    // (after a pause of 50 ms); the previous list is gone after the next read.
    const std::vector<std::string>& ToStringList();

private:
    std::vector<std::string> FLista;
};

class TMaquinaUtil {
public:
    // The process-wide record. The first call creates it and reads Estacao,
    // Dominio, Usuario, SerialHD and WinVersao once; every call (the first
    // included) reads Iplocal again. Always the same object until FreeMaquina;
    // callers never free it. Not thread-safe: called from the working thread.
    static TMaquinaDados& Dados();

    // Drops the record; the next Dados builds a new one and reads all six again.
    static void FreeMaquina();

    // The computer name (host name up to its first point, at most 15
    // characters, upper-case); "" when it cannot be read.
    static std::string GetNomeComputador();

    // %USERDOMAIN% expanded: the environment variable USERDOMAIN when set;
    // otherwise the computer name, which is the domain of a local account;
    // the unexpanded "%USERDOMAIN%" when neither exists. Trimmed.
    static std::string GetDominio();

    // The effective user's name, trimmed; "" when there is none.
    static std::string GetUserWindows();

    // The last of this station's IPv4 addresses (see
    // orvek::platform::localIpv4Addresses); "" when there is none.
    static std::string GetIPLocal();

    // [Seguranca] SerialHD of the deployment settings when it is set (trimmed,
    // upper-cased; anything but 8 hexadecimal digits throws std::runtime_error
    // naming the file, section and key, which Dados reads as ""); otherwise the
    // station's volume serial, 8 upper-case hexadecimal digits, stable for the
    // life of the install; "" when neither can be had.
    static std::string GetSerialHD();

    // Product name, version and build joined by " - " (a missing part is "").
    static std::string GetWindowsVersao();

    // Always "(n/a)": the registry key it read exists on no system the kit
    // runs on. Tipo 1, 2 or 3 asked for the name, workgroup or comment.
    static std::string GetNetStation(int32_t Tipo);

    // The readers Dados uses, replaceable by tests. Each empty function is
    // replaced by the real reader.
    struct TLeitores {
        std::function<std::string()> NomeComputador;
        std::function<std::string()> Dominio;
        std::function<std::string()> Usuario;
        std::function<std::string()> IPLocal;
        std::function<std::string()> SerialHD;
        std::function<std::string()> WindowsVersao;
    };
    // Installs pLeitores (completed with the real readers) and returns the ones
    // in use before. Does not touch the current record.
    static TLeitores DefinirLeitores(TLeitores pLeitores);
};
