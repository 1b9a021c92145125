// Tests of the detached-signature check with keys made by the test.
#include "foundation/verificador_assinatura.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/chave_assinatura_teste.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using Chave = orvek::testing::ChaveAssinaturaTeste;

// Base64 on one line without breaks. EVP_EncodeBlock writes four characters for each started group
// of three bytes and then a NUL, so the buffer has one byte more than the text. A 64-byte
// signature gives 4 * 22 = 88 characters in an 89-byte buffer, and the resize to the returned
// length drops the NUL.
std::string base64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Each test starts with the file in place but with no .sig and no ChavePublica. The test body adds
// the signature, key file and setting its case needs, then calls Verificar.
class VerificadorAssinaturaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root.writeFile(arquivo, conteudo);
        fs::create_directories(root.native("C:\\chaves\\"));
    }
    void assinatura(const std::string& bytes) { root.writeFile(arquivo + ".sig", bytes); }

    orvek::testing::ScopedOrvekRoot root;
    Chave chave{"ED25519"};
    const std::string arquivo = "C:\\ORVEKSISTEMAS\\Atualiza\\pacote.zip";
    // The three bytes after the 3 MiB leave a partial last block, so a digest that missed the tail
    // would not match.
    const std::string conteudo = std::string(3 << 20, 'z') + "fim";   // more than one read block
};

TEST_F(VerificadorAssinaturaTest, WithoutAKeyNothingIsCheckedAndTheFileIsAccepted)
{
    // Accepted and verified are separate results: with no key, Aceito is true although Verificada
    // stays false.
    const TResultadoAssinatura r = TVerificadorAssinatura::Verificar(arquivo);
    EXPECT_FALSE(r.ChaveDefinida);
    EXPECT_FALSE(r.Verificada);
    EXPECT_TRUE(r.Aceito());
    EXPECT_NE(r.Mensagem.find("ChavePublica"), std::string::npos) << r.Mensagem;
}

TEST_F(VerificadorAssinaturaTest, ChecksTheSignatureWithTheConfiguredKey)
{
    chave.GravarPublica(root.native("C:\\chaves\\publica.pem"));
    root.setDeploy("Seguranca", "ChavePublica", "C:\\chaves\\publica.pem");
    const std::string valida = chave.Assinar(conteudo);
    std::string adulterada = valida;
    // Flipping one bit keeps the length at 64 bytes, so the refusal comes from the signature check
    // and not from the format check.
    adulterada[10] = static_cast<char>(adulterada[10] ^ 1);
    const Chave outra("ED25519");

    struct Row {
        const char* name;
        std::string sig;        // content of the .sig file; "-" for none
        bool verified;
        const char* inMessage;
    } rows[] = {
        {"raw signature", valida, true, "verificada"},
        {"base64 with a line end", base64(valida) + "\r\n", true, "verificada"},
        {"flipped bit", adulterada, false, "não confere"},
        {"another key's signature", outra.Assinar(conteudo), false, "não confere"},
        {"signature of other content", chave.Assinar(conteudo + "x"), false, "não confere"},
        {"missing .sig", "-", false, "não encontrada"},
        {"short signature", valida.substr(0, 63), false, "malformada"},
        {"not base64", std::string(88, '*'), false, "malformada"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row must start without a .sig, or "missing .sig" would find the one left by the row
        // before it and report a mismatch. Removing a file that does not exist is no error, so the
        // first row passes here too.
        fs::remove(root.native(arquivo + ".sig"));
        if (row.sig != "-")
            assinatura(row.sig);
        const TResultadoAssinatura r = TVerificadorAssinatura::Verificar(arquivo);
        EXPECT_TRUE(r.ChaveDefinida);
        EXPECT_EQ(r.Verificada, row.verified) << r.Mensagem;
        // With a key set, Aceito comes down to Verificada.
        EXPECT_EQ(r.Aceito(), row.verified);
        EXPECT_NE(r.Mensagem.find(row.inMessage), std::string::npos) << r.Mensagem;
    }
}

TEST_F(VerificadorAssinaturaTest, AnUnusableKeyRefusesTheFile)
{
    // The signature is good, so the key alone can cause the refusals below.
    assinatura(chave.Assinar(conteudo));
    // A well-formed PEM key of another type gets past the PEM check and reaches the check of the
    // key type.
    Chave("ED448").GravarPublica(root.native("C:\\chaves\\ed448.pem"));
    root.writeFile("C:\\chaves\\lixo.pem", "não é uma chave");
    struct Row {
        const char* name;
        std::string chave;
        const char* inMessage;
    } rows[] = {
        {"missing key file", "C:\\chaves\\nada.pem", "não encontrada"},
        {"not PEM", "C:\\chaves\\lixo.pem", "não é PEM"},
        {"not an Ed25519 key", "C:\\chaves\\ed448.pem", "não é Ed25519"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        root.setDeploy("Seguranca", "ChavePublica", row.chave);
        const TResultadoAssinatura r = TVerificadorAssinatura::Verificar(arquivo);
        EXPECT_TRUE(r.ChaveDefinida);
        EXPECT_FALSE(r.Aceito());
        EXPECT_NE(r.Mensagem.find(row.inMessage), std::string::npos) << r.Mensagem;
        // The message must also name the configured path, as TResultadoAssinatura promises.
        EXPECT_NE(r.Mensagem.find(row.chave), std::string::npos) << r.Mensagem;
    }
}

// The signing commands the header documents give a signature the kit accepts.
TEST_F(VerificadorAssinaturaTest, TheDocumentedOpensslCommandsSignAcceptably)
{
    const fs::path privada = root.root() / "privada.pem";
    chave.GravarPrivada(privada);
    chave.GravarPublica(root.native("C:\\chaves\\publica.pem"));
    root.setDeploy("Seguranca", "ChavePublica", "C:\\chaves\\publica.pem");
    const std::string f = root.native(arquivo).string();
    // The first command writes the 64-byte digest and the second signs it. Because of &&, a
    // failure of either gives a nonzero status. The single quotes allow spaces in the paths but
    // not a single quote.
    const std::string cmd = "openssl dgst -sha512 -binary '" + f + "' > '" + f + ".sha512' && openssl pkeyutl -sign -rawin -inkey '" +
                            privada.string() + "' -in '" + f + ".sha512' -out '" + f + ".sig'";
    // Needs the openssl program on the PATH. The test stops here on failure, since without a .sig
    // the check below would say nothing about the commands.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const TResultadoAssinatura r = TVerificadorAssinatura::Verificar(arquivo);
    EXPECT_TRUE(r.Verificada) << r.Mensagem;
}

} // namespace
