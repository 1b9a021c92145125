// Tests of TNet against a real HTTP(S) server on 127.0.0.1.
#include "foundation/net.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/stop_request.h"

#include "testing/http_test_server.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::HttpTestServer;
using orvek::testing::readFile;

// Runs TNet's downloads and its connectivity check against a local server, judging each case by
// the returned value or raised message, the bytes on disk and the names left in the target folder.
// The fixture writes one served file, creates the target folder and shortens the time-outs, which
// belong to the whole process, so stalled transfers end in seconds. Request lists kept by the
// server show when a call failed before reaching the network. Tests that raise the stop request or
// change the time-outs rely on a reset afterwards, or later downloads would inherit them.
class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = root.root() / "srv";
        fs::create_directories(served / "pub");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a server reads it.
        std::ofstream(served / "pub" / "pacote.zip", std::ios::binary) << body;
        // TNet raises when the target's folder is missing, so without this line the downloads
        // would fail before sending anything.
        fs::create_directories(root.native("C:\\dl\\"));
        // Connect within 5 s, stall after 2 s; the speed floor keeps its default of 1024 bytes a
        // second, which the expected trickle message quotes.
        TNet::DefinirTempos(TNetTempos{5000, 2});
    }
    void TearDown() override { TNet::DefinirTempos(TNetTempos{}); }

    // Names in the target folder: a failed download must leave none behind.
    std::vector<std::string> folderEntries() const
    {
        // Lists every entry rather than looking for the target alone, because the body is first
        // written to a temporary file in this same folder and a leftover one must show up too.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root.native("C:\\dl\\")))
            names.push_back(e.path().filename().string());
        return names;
    }

    // The message BaixarHTTP raises with, or "" when it returned.
    static std::string raised(const std::string& url, const std::string& target)
    {
        // A call that returns false is reported here as a test failure; it still yields "", so ""
        // alone does not prove success.
        try {
            EXPECT_TRUE(TNet::BaixarHTTP(url, target));
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    orvek::testing::ScopedOrvekRoot root;
    fs::path served;
    // 300,003 bytes: long enough to arrive in pieces, with a distinct ending that marks the last
    // ones.
    const std::string body = std::string(300000, 'a') + "fim";
    const std::string target = "C:\\dl\\pacote.zip";
};

TEST_F(NetTest, BaixarHttpWritesTheWholeBodyAndNothingElse)
{
    HttpTestServer server(served);
    EXPECT_TRUE(TNet::BaixarHTTP(server.url("/pub/pacote.zip"), target));
    EXPECT_EQ(readFile(root.native(target)), body);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"pacote.zip"});
}

TEST_F(NetTest, BaixarHttpRaisesAndLeavesNoHalfFile)
{
    HttpTestServer server(served);
    server.addStatus("/erro", 500, "falhou");
    server.addRedirect("/movido", server.url("/pub/pacote.zip"));
    server.addTruncated("/cortado", 100000, 4000);
    server.addStalled("/parado", 100000, 10);
    server.addTrickle("/gotejando", 100000, 3);
    std::string refused;   // a port that listened a moment ago and is closed now
    {
        // The server's destructor runs at the closing brace, so the address stays valid as text
        // while connections to its port are refused.
        HttpTestServer closed(served);
        refused = closed.url("/pub/pacote.zip");
    }

    struct Row {
        // Held as plain text for SCOPED_TRACE, which names the failing row in the output.
        const char* name;
        std::string url;
        std::string message;   // expected exactly; "" means any non-empty message
    } rows[] = {
        {"404 gives the status line", server.url("/nada.zip"), "HTTP/1.1 404 Not Found"},
        {"500", server.url("/erro"), "HTTP/1.1 500 Internal Server Error"},
        {"a redirect is not followed", server.url("/movido"), "HTTP/1.1 302 Found"},
        {"cut body", server.url("/cortado"), ""},
        {"stalled response hits the stall time-out", server.url("/parado"), ""},
        {"a trickle under the floor fails", server.url("/gotejando"),
         "transferência lenta demais: menos de 1024 bytes/s em 2 s"},
        {"refused connection", refused, ""},
        {"file scheme is refused", "file://" + (served / "pub" / "pacote.zip").string(), ""},
        {"ftp scheme is refused", "ftp://127.0.0.1/pacote.zip", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string message = raised(row.url, target);
        // Rows with an empty message cover errors whose wording is not fixed here; they only have
        // to raise something.
        if (row.message.empty())
            EXPECT_FALSE(message.empty());
        else
            EXPECT_EQ(message, row.message);
        // front() is evaluated only when the check fails, and then the folder has at least one
        // entry.
        EXPECT_TRUE(folderEntries().empty()) << folderEntries().front();
    }
    // The redirect's target was never asked for.
    for (const std::string& path : server.requests())
        EXPECT_NE(path, "/pub/pacote.zip");
}

TEST_F(NetTest, FailedDownloadKeepsThePreviousTarget)
{
    HttpTestServer server(served);
    // Written and closed before the download starts, so the old content is on disk when the 404
    // arrives.
    std::ofstream(root.native(target), std::ios::binary) << "anterior";
    EXPECT_EQ(raised(server.url("/nada.zip"), target), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(readFile(root.native(target)), "anterior");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"pacote.zip"});
}

TEST_F(NetTest, AStopRequestEndsATransferInProgress)
{
    // With 600 s allowed for a stall, the speed floor is also measured over 600 s, so neither rule
    // can end the transfer first.
    TNet::DefinirTempos(TNetTempos{5000, 600});   // nothing but the stop ends the trickle
    HttpTestServer server(served);
    server.addTrickle("/gotejando", 100000, 3);
    // Waits until the server has logged the request, so the stop arrives during a transfer and not
    // before it begins.
    std::thread parar([&] {
        while (server.requests().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        orvek::platform::requestStop();
    });
    const std::string message = raised(server.url("/gotejando"), target);
    // Join before the reset: the flag is process-wide, and a stop raised after resetStopRequest
    // would end the downloads of later tests.
    parar.join();
    orvek::platform::resetStopRequest();
    EXPECT_EQ(message, "transferência interrompida: parada solicitada");
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(NetTest, MissingFolderRaisesBeforeAnyRequest)
{
    HttpTestServer server(served);
    const std::string message = raised(server.url("/pub/pacote.zip"), "C:\\naoexiste\\pacote.zip");
    // The error has to name the folder, so the reader of the message can tell which path was
    // wrong.
    EXPECT_NE(message.find("naoexiste"), std::string::npos) << message;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(NetTest, HttpsVerifiesTheCertificateAgainstArquivoCA)
{
    const auto cert = orvek::testing::makeSelfSignedCertificate(root.root() / "tls");
    HttpTestServer server(served, cert);
    const std::string url = server.url("/pub/pacote.zip");

    // Not in the system store: refused.
    EXPECT_FALSE(raised(url, target).empty());
    EXPECT_TRUE(folderEntries().empty());

    // The same server and address now succeed, which shows that the setting is read again for each
    // transfer and not kept from the first one.
    root.setDeploy("Seguranca", "ArquivoCA", cert.certFile.string());
    EXPECT_EQ(raised(url, target), "");
    EXPECT_EQ(readFile(root.native(target)), body);

    // A configured file that is missing must raise an error naming the setting, even though the
    // previous call with a good file worked.
    root.setDeploy("Seguranca", "ArquivoCA", "C:\\naoexiste\\ca.pem");
    const std::string message = raised(url, target);
    EXPECT_NE(message.find("ArquivoCA"), std::string::npos) << message;
}

TEST_F(NetTest, DownloadArquivoAnswersFalseOnNetworkAndHttpFailures)
{
    HttpTestServer server(served);
    EXPECT_TRUE(TNet::DownloadArquivo(server.url("/pub/pacote.zip"), target));
    EXPECT_EQ(readFile(root.native(target)), body);
    // Removes the good copy so that the empty-folder check below speaks for the two failed
    // downloads alone.
    fs::remove(root.native(target));

    EXPECT_FALSE(TNet::DownloadArquivo(server.url("/nada.zip"), target));
    EXPECT_FALSE(TNet::DownloadArquivo("http://127.0.0.1:1/pacote.zip", target));
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(NetTest, DownloadArquivoRaisesWhenTheFileCannotBeCreated)
{
    HttpTestServer server(served);
    // A local file error is raised while network errors return false, so callers can tell a bad
    // path from a bad connection.
    EXPECT_THROW(TNet::DownloadArquivo(server.url("/pub/pacote.zip"), "C:\\naoexiste\\x.zip"), std::system_error);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(NetTest, StatusConnectsToTheConfiguredHost)
{
    HttpTestServer server(served);
    root.setDeploy("Conectividade", "Host", "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_TRUE(TNet::status());

    // The same host and port in address form: the scheme and the trailing slash must be dropped
    // before connecting.
    root.setDeploy("Conectividade", "Host", "http://127.0.0.1:" + std::to_string(server.port()) + "/");
    EXPECT_TRUE(TNet::status());

    root.setDeploy("Conectividade", "Host", "127.0.0.1:1");
    EXPECT_FALSE(TNet::status());

    root.setDeploy("Conectividade", "Host", "");
    EXPECT_FALSE(TNet::status());
}

} // namespace

namespace {

TEST_F(NetTest, BaixarHttpReportsProgressAndStopsWhenCancelled)
{
    HttpTestServer server(served);
    std::vector<std::pair<int64_t, int64_t>> vistos;
    TNetOpcoes opcoes;
    opcoes.AoProgredir = [&](int64_t total, int64_t recebido) {
        vistos.emplace_back(total, recebido);
        return true;
    };
    EXPECT_TRUE(TNet::BaixarHTTP(server.url("/pub/pacote.zip"), target, opcoes));
    // Fatal on purpose, since back() on an empty vector is undefined.
    ASSERT_FALSE(vistos.empty());
    const int64_t tamanho = static_cast<int64_t>(body.size());
    // The last report must be complete: (300003, 300003), announced size and bytes received.
    EXPECT_EQ(vistos.back(), std::make_pair(tamanho, tamanho));
    for (size_t i = 1; i < vistos.size(); ++i)
        EXPECT_LE(vistos[i - 1].second, vistos[i].second);

    // Cancelled once the first bytes are in: no file is left.
    fs::remove(root.native(target));
    // Returns true while nothing has arrived and false at the first report with bytes, so the
    // cancel falls inside the body.
    opcoes.AoProgredir = [](int64_t, int64_t recebido) { return recebido == 0; };
    try {
        TNet::BaixarHTTP(server.url("/pub/pacote.zip"), target, opcoes);
        ADD_FAILURE() << "a cancelled transfer returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "transferência cancelada");
    }
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(NetTest, BaixarHttpRefusesAHeaderThatCouldSplitTheRequest)
{
    HttpTestServer server(served);
    TNetOpcoes opcoes;
    // Sent as it stands, this one entry would become two header lines; the whole call must be
    // refused instead.
    opcoes.Cabecalhos = {"Accept: */*\r\nX-Injetado: 1"};
    EXPECT_THROW(TNet::BaixarHTTP(server.url("/pub/pacote.zip"), target, opcoes), std::runtime_error);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(folderEntries().empty());
}

} // namespace
