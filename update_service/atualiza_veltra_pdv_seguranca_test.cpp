// Tests of the product update's safety nets: a copy that fails in the middle
// puts the run's files back, and with a public key set only signed packages
// are installed.
#include "update_service/atualiza_veltra_pdv.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/chave_assinatura_teste.h"
#include "testing/failing_file_operations.h"
#include "update_service/atualiza_veltra_pdv_fixture.h"

namespace {
namespace fs = std::filesystem;
using Chave = orvek::testing::ChaveAssinaturaTeste;
using orvek::testing::FailingFileOperations;
using orvek::testing::readFile;

using AtualizaVeltraPDVRestauracaoTest = AtualizaVeltraPDVFixture;

TEST_F(AtualizaVeltraPDVRestauracaoTest, AFailedCopyPutsEveryFileOfTheRunBack)
{
    // a.dll and a.exe share the backup name a.old.
    root.writeFile(std::string(kProgramas) + "a.dll", "a.dll antiga");
    root.writeFile(std::string(kProgramas) + "a.exe", "a.exe antiga");
    root.writeFile(std::string(kProgramas) + "a.old", "backup de antes");
    // Listed in name order: PDV.exe, a.dll, a.exe, z.txt; the last copy fails.
    api.serveFile(kCaminhoPDV,
                  Zip({{"PDV.exe", "pdv novo"}, {"a.dll", "a.dll nova"}, {"a.exe", "a.exe nova"}, {"z.txt", "z"}}));
    {
        FailingFileOperations falhas;
        // The last rename of the swap: the staged z.txt onto its target.
        falhas.failOn(FailingFileOperations::Op::kMove, "PROGRAMS/.z.txt.");
        try {
            AtualizarPDV();
            ADD_FAILURE() << "the failed copy must raise";
        } catch (const std::runtime_error& e) {
            const std::string m = e.what();
            EXPECT_EQ(m.rfind("Opção: mRenameForced", 0), 0u) << m;
            EXPECT_NE(m.find("Arquivos desta atualização restaurados dos backups .old"), std::string::npos) << m;
        }
    }
    // Every file as before the run, the older a.old included, and nothing else.
    EXPECT_EQ(Arquivos(kProgramas), (std::map<std::string, std::string>{{"PDV.exe", kOriginal},
                                                                        {"a.dll", "a.dll antiga"},
                                                                        {"a.exe", "a.exe antiga"},
                                                                        {"a.old", "backup de antes"},
                                                                        {"lib.dll", "lib antiga"}}));
    EXPECT_TRUE(Arquivos(kCache).empty());
    EXPECT_TRUE(TrabalhoVazio());

    // The same package when every copy works: a.exe's backup does not take
    // the one a.dll's just made, and no staged or private file is left.
    ASSERT_TRUE(AtualizarPDV());
    EXPECT_EQ(Arquivos(kProgramas), (std::map<std::string, std::string>{{"PDV.exe", "pdv novo"},
                                                                        {"PDV.old", kOriginal},
                                                                        {"a.dll", "a.dll nova"},
                                                                        {"a.exe", "a.exe nova"},
                                                                        {"a.old", "a.dll antiga"},
                                                                        {"a-1.old", "a.exe antiga"},
                                                                        {"lib.dll", "lib antiga"},
                                                                        {"z.txt", "z"}}));
}


class AtualizaVeltraPDVAssinaturaTest : public AtualizaVeltraPDVFixture {
protected:
    void SetUp() override
    {
        AtualizaVeltraPDVFixture::SetUp();
        const fs::path publica = root.writeFile("C:\\chaves\\publica.pem", "");
        chave.GravarPublica(publica);
        root.setDeploy("Seguranca", "ChavePublica", publica.string());
    }

    Chave chave;
    const std::string pacote = Zip({{"PDV.exe", "pdv assinado"}});
};

TEST_F(AtualizaVeltraPDVAssinaturaTest, ASignedPackageIsInstalledAndCachedWithItsSignature)
{
    api.serveFile(kCaminhoPDV, pacote);
    api.serveFile(std::string(kCaminhoPDV) + ".sig", chave.Assinar(pacote));
    ASSERT_TRUE(AtualizarPDV()) << ::testing::PrintToString(logs);
    EXPECT_EQ(readFile(root.native(kExePDV)), "pdv assinado");
    EXPECT_EQ(Arquivos(kCache), (std::map<std::string, std::string>{{"PDV_310.zip", pacote},
                                                                    {"PDV_310.zip.sig", chave.Assinar(pacote)}}));
    EXPECT_TRUE(TrabalhoVazio());

    // Next time the signed package comes from the package folder.
    root.writeFile(kExePDV, original);
    ASSERT_TRUE(AtualizarPDV());
    EXPECT_EQ(Pedidos("/ftp/pdv/PDV_310.zip"), 1u);
}

TEST_F(AtualizaVeltraPDVAssinaturaTest, AnUnsignedCachedPackageIsFetchedAgain)
{
    root.writeFile(std::string(kCache) + "PDV_310.zip", Zip({{"PDV.exe", "pdv sem assinatura"}}));
    api.serveFile(kCaminhoPDV, pacote);
    api.serveFile(std::string(kCaminhoPDV) + ".sig", chave.Assinar(pacote));
    ASSERT_TRUE(AtualizarPDV());
    EXPECT_EQ(readFile(root.native(kExePDV)), "pdv assinado");
    EXPECT_EQ(Pedidos("/ftp/pdv/PDV_310.zip"), 1u);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("Pacote da pasta de pacotes recusado"), std::string::npos) << logs[0];
    EXPECT_EQ(readFile(root.native(std::string(kCache) + "PDV_310.zip")), pacote);
}

TEST_F(AtualizaVeltraPDVAssinaturaTest, AMissingOrBadSignatureInstallsNothing)
{
    struct Caso {
        const char* nome;
        bool servirAssinatura;
        std::string assinatura;
        const char* mensagem;
    } casos[] = {
        {"no signature", false, "", "[baixarAtualizar] Assinatura do pacote não encontrada: pdv/PDV_310.zip.sig"},
        {"signature of other bytes", true, chave.Assinar("outro"), "[baixarAtualizar] Assinatura do pacote recusada"},
        {"garbage signature", true, "nada", "[baixarAtualizar] Assinatura do pacote recusada"},
    };
    api.serveFile(kCaminhoPDV, pacote);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.servirAssinatura)
            api.serveFile(std::string(kCaminhoPDV) + ".sig", c.assinatura);
        const auto antes = Arquivos(kProgramas);
        try {
            AtualizarPDV();
            ADD_FAILURE() << "an unverified package must raise";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
        }
        EXPECT_EQ(Arquivos(kProgramas), antes);
        EXPECT_TRUE(Arquivos(kCache).empty());
        EXPECT_TRUE(TrabalhoVazio());
    }
}

} // namespace
