// Tests of TRoboLog: log files in the dated tree and the log mail.
#include "foundation/robo_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "foundation/enviar_email.h"
#include "foundation/maquina_util.h"
#include "foundation/versionamento_sistema.h"
#include "testing/failing_file_operations.h"
#include "testing/fake_mail_transport.h"
#include "testing/scoped_orvek_root.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::DateTime;

// Drives TRoboLog with its surroundings replaced: a separate root for the Windows-form paths, a
// clock that stands still, fixed station data and a mail transport that records messages. These
// replacements are static state of the program, so SetUp keeps the previous ones and TearDown puts
// them back. Tests then trigger an entry and inspect the files under the root, the recorded mail
// or the captured stderr. Momento dereferences the encoded date unchecked, so its arguments must
// form a valid date and time.
DateTime Momento(int pAno, int pMes, int pDia, int pHora, int pMin, int pSeg, int pMs)
{
    return *orvek::platform::encodeDateTime({pAno, pMes, pDia, pHora, pMin, pSeg, pMs});
}

class RoboLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fake = std::make_shared<orvek::testing::FakeMailTransport>();
        m_transporteAnterior = TEnviarEmail::DefinirTransportePadrao(m_fake);
        // The lambda reads m_agora at each call, so a test moves the clock by assigning that
        // member. It also holds the fixture's address and must be uninstalled before the fixture
        // goes away.
        m_relogioAnterior = TRoboLog::DefinirRelogio([this] { return m_agora; });
        TMaquinaUtil::FreeMaquina();
        TMaquinaUtil::TLeitores leitores;
        leitores.NomeComputador = [] { return std::string("CAIXA01"); };
        leitores.Dominio = [] { return std::string("LOJA"); };
        leitores.Usuario = [] { return std::string("operador"); };
        leitores.IPLocal = [] { return std::string("192.168.0.10"); };
        leitores.SerialHD = [] { return std::string("0A1B2C3D"); };
        leitores.WindowsVersao = [] { return std::string("Debian - 12 - 6.1"); };
        m_leitoresAnteriores = TMaquinaUtil::DefinirLeitores(std::move(leitores));
        // This text is a global, and a value left by another test would add a line to each mail
        // body.
        ExtraTextoLogEmail.clear();
    }
    void TearDown() override
    {
        ExtraTextoLogEmail.clear();
        TMaquinaUtil::DefinirLeitores(std::move(m_leitoresAnteriores));
        TMaquinaUtil::FreeMaquina();
        TRoboLog::DefinirRelogio(std::move(m_relogioAnterior));
        TEnviarEmail::DefinirTransportePadrao(m_transporteAnterior);
    }

    // pAnoMes is in Windows form, such as "2026\\12"; kPastaLog already ends with a backslash.
    fs::path Pasta(const char* pAnoMes) const
    {
        return m_root.native(std::string(TRoboLog::kPastaLog) + pAnoMes);
    }
    // The .log files of a month folder, by name.
    std::vector<fs::path> Arquivos(const char* pAnoMes) const
    {
        std::vector<fs::path> out;
        // With an error code, a folder that does not exist gives an empty list instead of an
        // exception, which the tests for "nothing was written" depend on.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Pasta(pAnoMes), ec))
            if (e.path().extension() == ".log")
                out.push_back(e.path());
        // Directory order is unspecified. The stamps have a fixed width, so within a month sorting
        // by name also sorts by time and arquivos[0] is the earliest entry.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Declared first, the root is created before the other members and destroyed after them.
    orvek::testing::ScopedOrvekRoot m_root;
    // In file names this becomes 202612210915300042: the milliseconds take four digits, which
    // makes 18 in total.
    DateTime m_agora = Momento(2026, 12, 21, 9, 15, 30, 42);
    std::shared_ptr<orvek::testing::FakeMailTransport> m_fake;
    std::shared_ptr<orvek::platform::MailTransport> m_transporteAnterior;
    std::function<DateTime()> m_relogioAnterior;
    TMaquinaUtil::TLeitores m_leitoresAnteriores;
};

TEST_F(RoboLogTest, EntryIsOneFileNamedByItsStampWithTheHeader)
{
    // The message mixes a lone LF with a CR LF; both must come out as CR LF.
    TRoboLog::GerarLogErro("[Executar][ERRO] Atualiza PDV\nlinha 2\r\nlinha 3", TTipoLog::tmNormal);

    const auto arquivos = Arquivos("2026\\12");
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_EQ(arquivos[0].filename(), "202612210915300042.log");
    // The whole file is compared, so this fixes the order of the nine header lines as well as the
    // CR LF after the last line.
    const std::string esperado = "21/12/2026 09:15:30\r\n"
                                 "Estação: CAIXA01\r\n"
                                 "Domínio: LOJA\r\n"
                                 "Usuário: operador\r\n"
                                 "Iplocal: 192.168.0.10\r\n"
                                 "SerialHD: 0A1B2C3D\r\n"
                                 "WinVersao: Debian - 12 - 6.1\r\n"
                                 "VersaoAppRob: " + TVersionamentoSistema::VersaoEXE("") + "\r\n"
                                 "-----------------\r\n"
                                 "[Executar][ERRO] Atualiza PDV\r\n"
                                 "linha 2\r\n"
                                 "linha 3\r\n";
    EXPECT_EQ(orvek::testing::readFile(arquivos[0]), esperado);
    EXPECT_TRUE(m_fake->sent.empty()) << "tmNormal is not mailed";
}

TEST_F(RoboLogTest, TwoEntriesInOneMillisecondBothStay)
{
    // The clock does not advance between the calls, so both entries first ask for the stamp ending
    // in 0042. The second finds that name taken and steps forward one millisecond.
    TRoboLog::GerarLogErro("primeira", TTipoLog::tmNormal);
    TRoboLog::GerarLogErro("segunda", TTipoLog::tmNormal);

    const auto arquivos = Arquivos("2026\\12");
    ASSERT_EQ(arquivos.size(), 2u);
    EXPECT_EQ(arquivos[0].filename(), "202612210915300042.log");
    EXPECT_EQ(arquivos[1].filename(), "202612210915300043.log") << "the next free millisecond";
    EXPECT_NE(orvek::testing::readFile(arquivos[0]).find("\r\nprimeira\r\n"), std::string::npos);
    EXPECT_NE(orvek::testing::readFile(arquivos[1]).find("\r\nsegunda\r\n"), std::string::npos);
}

TEST_F(RoboLogTest, EntriesGoIntoTheFolderOfTheirMonth)
{
    // The last millisecond of the year and the first of the next show that folder and file name
    // come from the same moment.
    m_agora = Momento(2026, 12, 31, 23, 59, 59, 999);
    TRoboLog::GerarLogErro("fim do ano", TTipoLog::tmNormal);
    m_agora = Momento(2027, 1, 1, 0, 0, 0, 0);
    TRoboLog::GerarLogErro("ano novo", TTipoLog::tmNormal);

    ASSERT_EQ(Arquivos("2026\\12").size(), 1u);
    EXPECT_EQ(Arquivos("2026\\12")[0].filename(), "202612312359590999.log");
    ASSERT_EQ(Arquivos("2027\\01").size(), 1u);
    EXPECT_EQ(Arquivos("2027\\01")[0].filename(), "202701010000000000.log");
}

TEST_F(RoboLogTest, MailedEntryGoesThroughALogAccountToTheMakersMailbox)
{
    TRoboLog::GerarLogErro("falhou", TTipoLog::tmEnvioEmail);

    ASSERT_EQ(m_fake->sent.size(), 1u);
    const auto& [conta, mensagem] = m_fake->sent[0];
    // The values of docs/Orvek_Deploy.example.ini, [EmailLog].
    EXPECT_EQ(conta.host, "127.0.0.1");
    EXPECT_EQ(conta.port, 465);
    EXPECT_EQ(conta.security, orvek::platform::MailSecurity::kImplicitTls);
    // The account number is drawn at random from 0 to 3 and padded to three digits, so only the
    // pattern can be checked.
    EXPECT_TRUE(std::regex_match(conta.user, std::regex("log00[0-3]@orvek\\.test"))) << conta.user;
    EXPECT_EQ(conta.password, "teste-senha-email");
    EXPECT_EQ(mensagem.fromAddress, conta.user);
    EXPECT_EQ(mensagem.fromName, conta.user);
    EXPECT_EQ(mensagem.to, std::vector<std::string>{"suporte@orvek.test"});
    EXPECT_TRUE(mensagem.cc.empty() && mensagem.attachments.empty());
    EXPECT_FALSE(mensagem.readReceipt);
    EXPECT_EQ(mensagem.subject, "[Orvek_Update] Log do Aplicativo");
    std::string arquivo = orvek::testing::readFile(Arquivos("2026\\12").at(0));
    // The mail body has no line break after its last line, while the file does; the final CR LF is
    // removed before comparing. The equality also needs an entry without characters that HTML
    // escaping would change.
    arquivo.resize(arquivo.size() - 2);
    EXPECT_EQ(mensagem.htmlBody, arquivo) << "the body is the file's lines";
}

TEST_F(RoboLogTest, ExtraTextFollowsTheLinesWhenItIsNotBlank)
{
    struct Caso {
        const char* extra;
        const char* fimDoCorpo;
    };
    // Text made only of spaces and tabs counts as blank and must not add an empty line.
    for (const Caso& caso : {Caso{"", "\r\nmensagem"}, Caso{" \t ", "\r\nmensagem"},
                             Caso{"Banco: PG 127.0.0.1:5432 veltra", "\r\nmensagem\r\nBanco: PG 127.0.0.1:5432 veltra"}}) {
        SCOPED_TRACE(caso.extra);
        ExtraTextoLogEmail = caso.extra;
        // Clearing the list makes sent[0] this case's mail. The log files stay, so each later case
        // gets the next free stamp.
        m_fake->sent.clear();
        TRoboLog::GerarLogErro("mensagem", TTipoLog::tmEnvioEmail);
        ASSERT_EQ(m_fake->sent.size(), 1u);
        const std::string& corpo = m_fake->sent[0].message.htmlBody;
        const std::string fim = caso.fimDoCorpo;
        EXPECT_EQ(corpo.substr(corpo.size() - fim.size()), fim);
    }
}

TEST_F(RoboLogTest, OutsideTextCannotForgeLinesOrMarkup)
{
    // A server's text inside a message: a NUL, an escape sequence, a lone CR
    // and markup. Line breaks of the message stay lines; nothing else passes raw.
    const std::string mensagem = std::string("erro") + '\0' + "do servidor\x1B[31m\nlinha <b>x</b> & \"y\"";
    // The extra text is added to the mail body only, but it passes through the same escaping as
    // the entry's lines.
    ExtraTextoLogEmail = "<img src=x>";
    TRoboLog::GerarLogErro(mensagem, TTipoLog::tmEnvioEmail);

    const std::string arquivo = orvek::testing::readFile(Arquivos("2026\\12").at(0));
    EXPECT_EQ(arquivo.find('\0'), std::string::npos);
    EXPECT_EQ(arquivo.find('\x1B'), std::string::npos);
    // The file is plain text, so markup stays as written and only control characters change: NUL
    // becomes the four characters \x00.
    EXPECT_NE(arquivo.find("erro\\x00do servidor\\x1B[31m\r\nlinha <b>x</b> & \"y\"\r\n"), std::string::npos) << arquivo;

    ASSERT_EQ(m_fake->sent.size(), 1u);
    const std::string& corpo = m_fake->sent[0].message.htmlBody;
    // Not a single '<' may remain, whether it came from the message, the header or the extra text.
    EXPECT_EQ(corpo.find('<'), std::string::npos) << corpo;
    EXPECT_NE(corpo.find("linha &lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;\r\n&lt;img src=x&gt;"), std::string::npos) << corpo;
}

TEST_F(RoboLogTest, FailedMailLeavesTheEntryAndALineForTheAdministrator)
{
    m_fake->answer = orvek::platform::Status::error("falha no envio: recusado");
    ::testing::internal::CaptureStderr();
    TRoboLog::GerarLogErro("x", TTipoLog::tmEnvioEmail);
    const std::string erro = ::testing::internal::GetCapturedStderr();
    // The transport records the message even though it answers with an error, which proves that
    // sending was attempted.
    EXPECT_EQ(m_fake->sent.size(), 1u);
    const auto arquivos = Arquivos("2026\\12");
    // A refused send is reported on stderr and does not create a second entry, unlike an exception
    // while preparing the mail.
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_NE(erro.find(arquivos.front().filename().string()), std::string::npos) << erro;
    EXPECT_NE(erro.find("não foi enviado por e-mail"), std::string::npos) << erro;
}

TEST_F(RoboLogTest, MissingMailSettingIsLoggedOnceAndNeverMailed)
{
    // The empty password setting makes account selection throw. EnviarMailLog catches that and
    // logs it as tmNormal; mailing that entry too would meet the same failure again.
    m_root.setDeploy("EmailLog", "Senha", "");
    TRoboLog::GerarLogErro("x", TTipoLog::tmEnvioEmail);

    EXPECT_TRUE(m_fake->sent.empty());
    const auto arquivos = Arquivos("2026\\12");
    // The first file is the original entry and the second, one millisecond later, holds the reason
    // it was not mailed.
    ASSERT_EQ(arquivos.size(), 2u);
    const std::string segundo = orvek::testing::readFile(arquivos[1]);
    EXPECT_NE(segundo.find("-----------------\r\nAo EnviarMailLog Erro ao Selecionar Conta de Email: "), std::string::npos)
        << segundo;
    EXPECT_NE(segundo.find("Senha"), std::string::npos) << "the message names the key";
}

TEST_F(RoboLogTest, MailOfAFileThatIsGoneSendsNothing)
{
    // GetNomeArqLog creates the month folder but not the file, so the name is well formed and
    // nothing exists under it. The mail call must return false before building a message.
    const std::string nome = TRoboLog::GetNomeArqLog("");
    EXPECT_FALSE(TRoboLog::EnviarMailLog(nome, "assunto"));
    EXPECT_TRUE(m_fake->sent.empty());
}

TEST_F(RoboLogTest, AnEntryTheDiskRefusesGoesToStderrWithItsReason)
{
    {
        // The log root is a file: no folder can be made below it.
        m_root.writeFile("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update", "");
        ::testing::internal::CaptureStderr();
        TRoboLog::GerarLogErro("a pasta some\r\nlinha 2", TTipoLog::tmEnvioEmail);
        const std::string erro = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(erro.find("entrada de log não gravada em \"C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\\""),
                  std::string::npos) << erro;
        // CR and LF are each replaced by a space, which is why two spaces stand between the lines.
        EXPECT_NE(erro.find("a pasta some  linha 2\n"), std::string::npos) << "one line, the entry's text kept: " << erro;
        // GetNomeArqLog hands the same folder failure to its caller, while GerarLogErro reports it
        // and returns.
        EXPECT_THROW(TRoboLog::GetNomeArqLog(""), std::runtime_error);
        // The file standing in the folder's place must go, or the second part would fail for that
        // same reason instead of a full disk.
        fs::remove(m_root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update"));
    }
    {
        orvek::testing::FailingFileOperations disco;
        // The limit is shorter than the entry's header, so the file is created and then fails
        // partway, which exercises its removal.
        disco.failWritesAfter(20, "LogOrvek_Update");
        ::testing::internal::CaptureStderr();
        TRoboLog::GerarLogErro("disco cheio", TTipoLog::tmEnvioEmail);
        const std::string erro = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Arquivos("2026\\12").empty()) << "a half-written entry is removed";
        EXPECT_NE(erro.find("disco cheio"), std::string::npos) << erro;
    }
    // Both entries asked for mail, but an entry that could not be stored is never mailed.
    EXPECT_TRUE(m_fake->sent.empty());
}

TEST_F(RoboLogTest, CriarLogsAppendsHeaderPlaceAndOutcome)
{
    struct Caso {
        int32_t situacao;
        const char* texto;
    };
    // Only -1 selects the failure text; 0 and 1 both count as success.
    for (const Caso& caso : {Caso{-1, "NÃO Foi Possível Realizar Atualização"},
                             Caso{0, "Atualização Executada com Sucesso"}, Caso{1, "Atualização Executada com Sucesso"}}) {
        SCOPED_TRACE(caso.situacao);
        // The line already present shows that CriarLogs appends and keeps what the caller had
        // collected.
        std::vector<std::string> linhas = {"já havia"};
        TRoboLog::CriarLogs(linhas, "C:\\Veltra\\", caso.situacao);
        // One earlier line, nine header lines, then the place, the number and the outcome: 1 + 9 +
        // 3 = 13.
        ASSERT_EQ(linhas.size(), 13u);
        EXPECT_EQ(linhas[0], "já havia");
        EXPECT_EQ(linhas[1], "21/12/2026 09:15:30");
        EXPECT_EQ(linhas[9], "-----------------");
        EXPECT_EQ(linhas[10], "C:\\Veltra\\");
        EXPECT_EQ(linhas[11], std::to_string(caso.situacao));
        EXPECT_EQ(linhas[12], caso.texto);
    }
    EXPECT_TRUE(Arquivos("2026\\12").empty()) << "CriarLogs writes no file";
}

TEST_F(RoboLogTest, AliasIsAFolderAndAPrefix)
{
    // No separator is put between alias and stamp, so the file name lies beside the created folder
    // X and not inside it.
    const std::string nome = TRoboLog::GetNomeArqLog("X");
    EXPECT_EQ(nome, "C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\2026\\12\\X202612210915300042.log");
    EXPECT_TRUE(fs::is_directory(Pasta("2026\\12\\X")));
}

} // namespace
