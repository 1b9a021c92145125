// TVerificadorAssinatura: checks the detached signature of a downloaded file
// before it is unpacked or run.
//
// When [Seguranca] ChavePublica of the deployment settings names a PEM public
// key (Ed25519), a file F is accepted only when F + ".sig" holds a valid
// signature of it. The signature is Ed25519 over the SHA-512 digest of the
// file (so a file of any size is read once, in blocks), stored as the 64 raw
// bytes or as their Base64 text. Signing, with OpenSSL 3:
//   openssl dgst -sha512 -binary F > F.sha512
//   openssl pkeyutl -sign -rawin -inkey chave_privada.pem -in F.sha512 -out F.sig
// Without a key, nothing is checked, as before keys existed.
#pragma once

#include <string>

struct TResultadoAssinatura {
    bool ChaveDefinida = false;   // a public key is set in the deployment settings
    bool Verificada = false;      // the signature was checked and matches
    std::string Mensagem;         // what was found, naming the file or setting at fault

    // True when the file may be used: no key is set, or its signature matches.
    bool Aceito() const { return !ChaveDefinida || Verificada; }
};

class TVerificadorAssinatura {
public:
    // Checks the Windows-form (or native) file pArquivo against pArquivo + ".sig"
    // with the key of [Seguranca] ChavePublica. Never raises. Reads the
    // deployment settings, the key, the signature and the whole file.
    static TResultadoAssinatura Verificar(const std::string& pArquivo);

    // As Verificar, with the key file given (a set key: ChaveDefinida is true).
    static TResultadoAssinatura VerificarComChave(const std::string& pArquivo, const std::string& pChavePublica);
};
