// TVerificadorAssinatura: see verificador_assinatura.h.
#include "foundation/verificador_assinatura.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/deploy_settings.h"
#include "platform/win_path.h"

namespace {

// Checks a file against the detached Ed25519 signature stored beside it with ".sig" appended.
// Verificar takes the key path from the deployment settings and passes it to VerificarComChave,
// which loads the key, decodes the signature, hashes the file and verifies, in that order,
// returning at the first failure. What is signed is the SHA-512 digest of the file, not its
// content, so a signing tool must do the same.
constexpr size_t kTamanhoAssinatura = 64;   // Ed25519
// Files are hashed in blocks of 1 MiB, so memory use does not grow with their size.
constexpr size_t kTamanhoBloco = 1 << 20;

// These deleters let unique_ptr release the OpenSSL objects and files on each early return.
struct PKeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
// unique_ptr skips its deleter for a null pointer, so fclose is not called after a failed fopen.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string citar(const std::string& s) { return "\"" + s + "\""; }

std::string erroDoSistema(int e) { return std::error_code(e, std::generic_category()).message(); }

// Gives empty text when the path has no native form; callers test for that before opening
// anything.
std::string nativo(const std::string& caminho)
{
    const auto p = orvek::platform::toNativePath(caminho);
    return p ? p->string() : std::string();
}

// The 64 signature bytes from raw or Base64 content, or an empty vector.
std::vector<unsigned char> decodificarAssinatura(const std::string& conteudo)
{
    // Raw content is recognised by its exact length. The Base64 form of 64 bytes has 88
    // characters, so the two cannot be confused.
    if (conteudo.size() == kTamanhoAssinatura)
        return {conteudo.begin(), conteudo.end()};
    // Blanks and line breaks are dropped first, so wrapped Base64 or a final newline is accepted.
    std::string texto;
    for (char ch : conteudo)
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
            texto.push_back(ch);
    // Base64 comes in groups of four; the limit of 128 leaves room above the 88 needed and bounds
    // the buffer at 96 bytes.
    if (texto.empty() || texto.size() % 4 != 0 || texto.size() > 128)
        return {};
    std::vector<unsigned char> saida(texto.size() / 4 * 3);
    const int n = EVP_DecodeBlock(saida.data(), reinterpret_cast<const unsigned char*>(texto.data()),
                                  static_cast<int>(texto.size()));
    if (n < 0)
        return {};
    size_t tamanho = static_cast<size_t>(n);
    // For a valid signature the 88 characters decode to 66 bytes, and the two "=" at the end bring
    // that down to 64.
    for (size_t i = texto.size(); i > 0 && texto[i - 1] == '='; --i)
        --tamanho;   // EVP_DecodeBlock counts the padding as bytes
    if (tamanho != kTamanhoAssinatura)
        return {};
    saida.resize(tamanho);
    return saida;
}

// Builds the result for a check that had a key but did not succeed. ChaveDefinida is what lets a
// caller tell this from the case without a configured key.
TResultadoAssinatura falha(std::string mensagem)
{
    TResultadoAssinatura r;
    r.ChaveDefinida = true;
    r.Mensagem = std::move(mensagem);
    return r;
}

} // namespace

TResultadoAssinatura TVerificadorAssinatura::Verificar(const std::string& pArquivo)
{
    const auto chave = orvek::platform::DeploySettings::optional("Seguranca", "ChavePublica");
    // Without a configured key nothing is opened, and the message says that the signature was not
    // verified.
    if (!chave) {
        TResultadoAssinatura r;
        r.Mensagem = "sem chave pública em [Seguranca] ChavePublica: assinatura de " + citar(pArquivo) +
                     " não verificada";
        return r;
    }
    return VerificarComChave(pArquivo, *chave);
}

TResultadoAssinatura TVerificadorAssinatura::VerificarComChave(const std::string& pArquivo,
                                                               const std::string& pChavePublica)
{
    const std::string arquivoChave = nativo(pChavePublica);
    std::unique_ptr<EVP_PKEY, PKeyDeleter> chave;
    if (!arquivoChave.empty()) {
        if (std::unique_ptr<std::FILE, FileCloser> f{std::fopen(arquivoChave.c_str(), "rbe")})
            chave.reset(PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr));
    }
    // A path that cannot be mapped, a file that does not open and content that is not PEM all
    // leave the key null and share this message.
    if (!chave)
        return falha("chave pública " + citar(pChavePublica) + " ([Seguranca] ChavePublica de " +
                     citar(orvek::platform::DeploySettings::nativePath().string()) +
                     ") não encontrada ou não é PEM");
    // The fixed 64-byte length and the null digest passed to the verification below hold for
    // Ed25519, so another key type is refused here.
    if (EVP_PKEY_get_id(chave.get()) != EVP_PKEY_ED25519)
        return falha("chave pública " + citar(pChavePublica) + " não é Ed25519");

    const std::string arquivoAssinatura = nativo(pArquivo + ".sig");
    std::string conteudo;
    if (std::unique_ptr<std::FILE, FileCloser> f{arquivoAssinatura.empty() ? nullptr
                                                     : std::fopen(arquivoAssinatura.c_str(), "rbe")}) {
        // Reading stops once more than 4096 bytes are held, at most 4608, so a huge ".sig" file is
        // not loaded whole.
        char buf[512];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0 && conteudo.size() <= 4096)
            conteudo.append(buf, n);
    } else {
        return falha("assinatura " + citar(pArquivo + ".sig") + " não encontrada");
    }
    const std::vector<unsigned char> assinatura = decodificarAssinatura(conteudo);
    if (assinatura.empty())
        return falha("assinatura " + citar(pArquivo + ".sig") +
                     " malformada (esperados 64 bytes Ed25519, em binário ou Base64)");

    const std::string arquivo = nativo(pArquivo);
    // Cleared because fopen is skipped for an unmappable path; errno then stays 0 and ENOENT is
    // reported instead of an older error.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> f{arquivo.empty() ? nullptr : std::fopen(arquivo.c_str(), "rbe")};
    if (!f)
        return falha("não foi possível ler " + citar(pArquivo) + ": " + erroDoSistema(errno ? errno : ENOENT));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> md(EVP_MD_CTX_new());
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha512(), nullptr) != 1)
        return falha("OpenSSL: SHA-512 indisponível");
    std::vector<unsigned char> bloco(kTamanhoBloco);
    size_t n = 0;
    while ((n = std::fread(bloco.data(), 1, bloco.size(), f.get())) > 0)
        EVP_DigestUpdate(md.get(), bloco.data(), n);
    // fread returns 0 both at the end and on an error. Without this test, a file read only in part
    // would be hashed as if it were complete.
    if (std::ferror(f.get()))
        return falha("erro ao ler " + citar(pArquivo) + ": " + erroDoSistema(errno ? errno : EIO));
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanhoResumo = 0;
    EVP_DigestFinal_ex(md.get(), resumo, &tamanhoResumo);

    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // The digest parameter is null because Ed25519 does its own hashing; the SHA-512 result is its
    // message. Only 1 means success, so a mismatch (0) and an OpenSSL error (negative) both count
    // as not verified.
    const bool confere = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, chave.get()) == 1 &&
                         EVP_DigestVerify(ctx.get(), assinatura.data(), assinatura.size(), resumo, tamanhoResumo) == 1;
    TResultadoAssinatura r;
    r.ChaveDefinida = true;
    r.Verificada = confere;
    r.Mensagem = confere ? "assinatura de " + citar(pArquivo) + " verificada"
                         : "assinatura de " + citar(pArquivo) + " não confere com a chave " + citar(pChavePublica);
    return r;
}
