// The record of a kit update's service and backups: a round trip, and files
// that are no record (hostile, cut, huge, a link) set aside without harm.
#include "foundation/registro_servico_atualizacao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/failing_file_operations.h"
#include "testing/scoped_orvek_root.h"
#include "testing/test_files.h"

namespace {
namespace fs = std::filesystem;

// Exercises the write, read and delete cycle of the service record against a real folder tree
// under a test root. Each test writes through Gravar or plants raw bytes, then checks what Ler
// returns, what it puts in erro and which files remain. Absent, valid and invalid records must
// stay distinguishable: absent gives no value and an empty erro, invalid gives no value, a message
// and a file renamed with ".invalido".
constexpr const char* kPasta = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

class RegistroServicoAtualizacaoTest : public ::testing::Test {
protected:
    // Native path of the record, for checks that go to the disk directly instead of through the
    // class under test.
    fs::path Arquivo() const { return raiz.native(std::string(kPasta) + TRegistroServicoAtualizacao::kArquivo); }
    orvek::testing::ScopedOrvekRoot raiz;
};

TEST_F(RegistroServicoAtualizacaoTest, WrittenReadAndDeleted)
{
    std::string erro;
    // An unrelated file makes the folder exist, so the read below meets a missing record, not a
    // missing folder.
    raiz.writeFile(std::string(kPasta) + "x", "");
    EXPECT_FALSE(TRegistroServicoAtualizacao::Ler(kPasta, erro));
    EXPECT_EQ(erro, "");
    // Deleting a record that is not there counts as success.
    EXPECT_EQ(TRegistroServicoAtualizacao::Apagar(kPasta), "");

    TRegistroServicoAtualizacao r;
    r.Servico = "OrvekSistemasUpdateService";
    r.Executando = true;
    r.Backups = {"A.old", "Programa Com Espaço.old"};
    ASSERT_EQ(r.Gravar(kPasta), "");
    EXPECT_EQ(fs::status(Arquivo()).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    // Other letter case and no trailing backslash: the folder must still resolve to the same
    // record.
    const auto lido = TRegistroServicoAtualizacao::Ler("C:\\orveksistemas\\orvek_update", erro);
    ASSERT_TRUE(lido) << erro;
    EXPECT_EQ(lido->Servico, r.Servico);
    EXPECT_TRUE(lido->Executando);
    EXPECT_EQ(lido->Backups, r.Backups);
    EXPECT_TRUE(lido->Protegido("a.OLD"));
    EXPECT_FALSE(lido->Protegido("B.old"));

    // A name that is no bare file name is never written.
    r.Backups.push_back("..\\fora.old");
    // The refused write must also leave the earlier record readable, which the next line checks.
    EXPECT_NE(r.Gravar(kPasta), "");
    EXPECT_TRUE(TRegistroServicoAtualizacao::Ler(kPasta, erro));

    EXPECT_EQ(TRegistroServicoAtualizacao::Apagar(kPasta), "");
    EXPECT_FALSE(fs::exists(Arquivo()));
}

TEST_F(RegistroServicoAtualizacaoTest, AFailedWriteLeavesTheOldRecord)
{
    TRegistroServicoAtualizacao r;
    r.Servico = "S";
    ASSERT_EQ(r.Gravar(kPasta), "");
    r.Executando = true;
    {
        // The failure is confined to this block. The first record holds Executando false and the
        // second true, so the value read afterwards tells which one survived.
        orvek::testing::FailingFileOperations falhas;
        falhas.failOn(orvek::testing::FailingFileOperations::Op::kReplace, TRegistroServicoAtualizacao::kArquivo);
        EXPECT_NE(r.Gravar(kPasta), "");
    }
    std::string erro;
    const auto lido = TRegistroServicoAtualizacao::Ler(kPasta, erro);
    ASSERT_TRUE(lido) << erro;
    EXPECT_FALSE(lido->Executando);
    // The temporary file of the failed write must not stay behind either.
    for (const auto& [nome, conteudo] : orvek::testing::filesBelow(raiz.native(kPasta)))
        EXPECT_EQ(nome.find(".gravando"), std::string::npos) << nome;
}

TEST_F(RegistroServicoAtualizacaoTest, AFileThatIsNoRecordIsSetAsideAndReported)
{
    // FIM carries the number of BACKUP lines, here 1. The cases below mostly break one rule each
    // and keep that count right, so the count does not hide the rule being tested.
    const std::string bom = "ORVEK-SERVICO 1\nSERVICO\tS\nESTADO\texecutando\nBACKUP\tA.old\nFIM\t1\n";
    const struct {
        const char* caso;
        std::string texto;
    } casos[] = {
        {"empty", ""},
        {"another header", "ORVEK-TROCA 1\nFASE\tfeito\n"},
        {"cut before its end", bom.substr(0, bom.size() - 7)},
        {"a count that differs", "ORVEK-SERVICO 1\nSERVICO\tS\nESTADO\tparado\nBACKUP\tA.old\nFIM\t2\n"},
        {"a backup that steps out", "ORVEK-SERVICO 1\nSERVICO\tS\nESTADO\tparado\nBACKUP\t..\\A.old\nFIM\t1\n"},
        {"a backup in a folder", "ORVEK-SERVICO 1\nSERVICO\tS\nESTADO\tparado\nBACKUP\tsub/A.old\nFIM\t1\n"},
        {"an unknown state", "ORVEK-SERVICO 1\nSERVICO\tS\nESTADO\tpausado\nFIM\t0\n"},
        {"two states", "ORVEK-SERVICO 1\nSERVICO\tS\nESTADO\tparado\nESTADO\texecutando\nFIM\t0\n"},
        {"lines after its end", bom + "BACKUP\tB.old\n"},
        {"binary", std::string("ORVEK-SERVICO 1\n\0\xff\xfe", 19)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        raiz.writeFile(std::string(kPasta) + TRegistroServicoAtualizacao::kArquivo, c.texto);
        std::string erro;
        EXPECT_FALSE(TRegistroServicoAtualizacao::Ler(kPasta, erro));
        EXPECT_NE(erro.find("inválido"), std::string::npos) << erro;
        EXPECT_FALSE(fs::exists(Arquivo()));
        // The bytes are kept unchanged, and from the second case on they must replace the previous
        // case's ".invalido" file.
        EXPECT_EQ(orvek::testing::readFile(Arquivo().string() + ".invalido"), c.texto);
    }

    // Huge (sparse), a folder and a link: set aside as they are, nothing read or followed.
    raiz.writeFile(std::string(kPasta) + "alvo.txt", "alvo");
    for (const char* caso : {"huge", "folder", "link"}) {
        SCOPED_TRACE(caso);
        // Clears the last round's result, so the final check can only be met by this round.
        fs::remove_all(Arquivo().string() + ".invalido");
        if (std::string(caso) == "huge") {
            raiz.writeFile(std::string(kPasta) + TRegistroServicoAtualizacao::kArquivo, bom);
            fs::resize_file(Arquivo(), std::uintmax_t(1) << 30);
        } else if (std::string(caso) == "folder") {
            fs::create_directory(Arquivo());
        } else {
            fs::create_symlink(Arquivo().parent_path() / "alvo.txt", Arquivo());
        }
        std::string erro;
        EXPECT_FALSE(TRegistroServicoAtualizacao::Ler(kPasta, erro));
        EXPECT_NE(erro.find("inválido"), std::string::npos) << erro;
        // symlink_status looks at the name itself; following the link would test its target
        // instead.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Arquivo())));
        EXPECT_TRUE(fs::exists(fs::symlink_status(Arquivo().string() + ".invalido")));
    }
    EXPECT_EQ(orvek::testing::readFile(raiz.native(std::string(kPasta) + "alvo.txt")), "alvo");
}

TEST_F(RegistroServicoAtualizacaoTest, AFileThatCannotBeSetAsideIsReportedSo)
{
    raiz.writeFile(std::string(kPasta) + TRegistroServicoAtualizacao::kArquivo, "lixo");
    std::string erro;
    {
        orvek::testing::FailingFileOperations falhas;
        falhas.failOn(orvek::testing::FailingFileOperations::Op::kMove, TRegistroServicoAtualizacao::kArquivo);
        EXPECT_FALSE(TRegistroServicoAtualizacao::Ler(kPasta, erro));
    }
    EXPECT_NE(erro.find("não pôde ser guardado como"), std::string::npos) << erro;
    // When the move fails, the bad file stays in place with its contents intact.
    EXPECT_EQ(orvek::testing::readFile(Arquivo()), "lixo");
    EXPECT_FALSE(fs::exists(Arquivo().string() + ".invalido"));
}

} // namespace
