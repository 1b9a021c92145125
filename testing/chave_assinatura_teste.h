// ChaveAssinaturaTeste: a signing key made by a test, with signatures as the
// kit's package signer makes them (Ed25519 over the SHA-512 digest).
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace orvek::testing {

struct ChaveAssinaturaTeste {
    EVP_PKEY* pkey = nullptr;
    // A new key of the OpenSSL type `tipo` ("ED25519", "ED448").
    explicit ChaveAssinaturaTeste(const char* tipo = "ED25519") : pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, tipo)) {}
    ChaveAssinaturaTeste(const ChaveAssinaturaTeste&) = delete;
    ChaveAssinaturaTeste& operator=(const ChaveAssinaturaTeste&) = delete;
    ~ChaveAssinaturaTeste() { EVP_PKEY_free(pkey); }

    // The public key as PEM in file p.
    void GravarPublica(const std::filesystem::path& p) const
    {
        FILE* f = std::fopen(p.c_str(), "wb");
        PEM_write_PUBKEY(f, pkey);
        std::fclose(f);
    }

    // The private key as unencrypted PEM in file p.
    void GravarPrivada(const std::filesystem::path& p) const
    {
        FILE* f = std::fopen(p.c_str(), "wb");
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
    }

    // The raw signature of the SHA-512 digest of `dados`.
    std::string Assinar(const std::string& dados) const
    {
        unsigned char resumo[64];
        unsigned int n = 0;
        EVP_Digest(dados.data(), dados.size(), resumo, &n, EVP_sha512(), nullptr);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[128];
        size_t len = sizeof sig;
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey);
        EVP_DigestSign(ctx, sig, &len, resumo, n);
        EVP_MD_CTX_free(ctx);
        return std::string(reinterpret_cast<char*>(sig), len);
    }
};

} // namespace orvek::testing
