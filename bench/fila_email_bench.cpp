// orvek_bench_fila: the fiscal mail queue benchmark's tool (not part of the
// tests). Under $ORVEK_ROOT:
//   preparar N PORT DIR  builds Transmissoes.db at the current version with N
//                        queued e-mails for 127.0.0.1:PORT (account
//                        envio@orvek.test / segredo, plain SMTP with AUTH), the
//                        fiscal library's settings in queue mode, and writes
//                        the same N messages as DIR/NNNNN.eml for the
//                        reference tool
//   enviar               runs one queue pass of the service and prints
//                        "seconds=S sent=E queued=G peak_kib=K"
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "fiscal_mail_service/conexao.h"
#include "fiscal_mail_service/esquema_transmissoes.h"
#include "fiscal_mail_service/orvek_fiscal_fila.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/database_connection.h"
#include "platform/event_loop.h"
#include "platform/win_path.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::DatabaseConnection;
using orvek::platform::DbValue;

// Windows-form path. Preparar turns it into a native one before it makes the folder and deletes
// the old file.
constexpr const char* kBanco = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\BD\\Transmissoes.db";
constexpr const char* kIniDll = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini";

// Depends on i alone, so the queued body and the .eml of the same number carry identical text. The
// accents are UTF-8 bytes, which is why the .eml headers declare that charset with 8bit encoding.
std::string Corpo(int i)
{
    return "<p>Prezado cliente, segue a nota fiscal eletrônica número " + std::to_string(i) +
           ", autorizada pela SEFAZ. Guarde este e-mail e o XML da nota pelo prazo legal.</p>";
}

int Preparar(int pQuantidade, int pPorta, const fs::path& pPasta)
{
    const fs::path banco = *orvek::platform::toNativePath(kBanco);
    fs::create_directories(banco.parent_path());
    // The create scripts must meet an empty database, and a second run would bring the same guids
    // again. When no file is there, remove just returns false.
    fs::remove(banco);
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before the database work begins. Earlier contents are replaced.
    std::ofstream(*orvek::platform::toNativePath(kIniDll)) << "[EMAIL]\r\nEmail_Modo_Envio=0\r\n";
    fs::create_directories(pPasta);

    DatabaseConnection con;
    con.params().set("DriverID", "SQLite");
    con.params().set("Database", banco.string());
    using namespace EsquemaTransmissoes;
    for (const char* t : {kCriarVersaoBD, kCriarNotas19, kCriarEmails, kCriarEmailsDestinos, kCriarEmailsAnexos,
                          kCriarEmailsBody, kCriarEmailsCopia})
        con.executeScript(t);
    // Records the schema version next to the tables just created; the number has to agree with
    // what those scripts build.
    con.executeScript("INSERT INTO VersaoBD VALUES (23)");
    // Scrambled once, before the loop, since each queued row stores the same password. An empty
    // result ends the run with the tables made but no message queued.
    const std::string senha = TOrvekUtil::Criptografia("C", "segredo");
    if (senha.empty()) {
        std::cerr << "preparar: the deployment settings hold no scrambler key\n";
        return 1;
    }
    // One transaction holds all the inserts. Without it SQLite would commit each statement by
    // itself: 1000 messages would mean 3000 commits.
    orvek::platform::Transaction t(con);
    for (int i = 1; i <= pQuantidade; ++i) {
        char guid[32];
        // The guid ties the rows of the three tables together. Eight padded digits keep it unique
        // per message: 42 gives "{00000042}".
        std::snprintf(guid, sizeof guid, "{%08d}", i);
        char data[32];
        // One second per message, from i: 125 gives 10:02:05. Minutes wrap after an hour, so 3601
        // has the same time as 1, and the time is no unique key.
        std::snprintf(data, sizeof data, "2024-06-01 10:%02d:%02d", (i / 60) % 60, i % 60);
        const std::string assunto = "NF-e " + std::to_string(i);
        // SituacaoEnvio is not given, so a new row starts with whatever the schema sets. Enviar
        // later counts by that column.
        con.execute("INSERT INTO Emails (guid, data, usuario_smtp, host_smtp, senha, ssl, tls, auto_seguro, porta, "
                    "EmailEnvio, NomeEnvio, Assunto) VALUES (:g, :d, 'envio@orvek.test', '127.0.0.1', :s, 0, 0, 1, "
                    ":p, 'envio@orvek.test', 'Loja Fiscal', :a)",
                    {{"g", DbValue(std::string(guid))},
                     {"d", DbValue(std::string(data))},
                     {"s", DbValue(senha)},
                     {"p", DbValue(int64_t{pPorta})},
                     {"a", DbValue(assunto)}});
        con.execute("INSERT INTO Emails_Destinos (guid_email, email_destino) VALUES (:g, 'cliente@orvek.test')",
                    {{"g", DbValue(std::string(guid))}});
        con.execute("INSERT INTO Emails_Body (guid_email, body) VALUES (:g, :b)",
                    {{"g", DbValue(std::string(guid))}, {"b", DbValue(Corpo(i))}});

        char nome[32];
        // Padding makes the names sort in queue order, 42 becoming 00042.eml. Five digits are a
        // minimum, so larger numbers just get longer names.
        std::snprintf(nome, sizeof nome, "%05d.eml", i);
        std::ofstream eml(pPasta / nome, std::ios::binary);
        eml << "From: Loja Fiscal <envio@orvek.test>\r\nTo: <cliente@orvek.test>\r\nSubject: " << assunto
            << "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=UTF-8\r\n"
               "Content-Transfer-Encoding: 8bit\r\n\r\n"
            << Corpo(i) << "\r\n";
    }
    // An exception in the loop skips this commit, though .eml files already written stay in the
    // folder.
    t.commit();
    return 0;
}

int Enviar()
{
    orvek::platform::EventLoop loop;
    const auto inicio = std::chrono::steady_clock::now();
    {
        // The inner block destroys fila before the clock is read, so its clean-up counts in the
        // seconds too. loop is declared outside and outlives it.
        TOrvekFiscalFila fila(loop, ConexaoServico::Obter, [](const std::string& pMsg) { std::cerr << pMsg << "\n"; });
        fila.Ck_Email();
    }
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

    // A separate connection for the counts, set up after the clock has stopped so that it adds
    // nothing to the measured time.
    DatabaseConnection con;
    con.params().set("DriverID", "SQLite");
    con.params().set("Database", kBanco);
    // count(*) yields one row with one column even when nothing matches, so both at(0) calls find
    // a value and the result is then 0.
    auto contar = [&](const char* situacao) {
        return orvek::platform::valueAsInt64(
            con.execute("SELECT count(*) FROM Emails WHERE SituacaoEnvio = :s", {{"s", DbValue(std::string(situacao))}})
                .rows.at(0)
                .at(0));
    };
    // Read before the two counts run, so their queries don't raise the figure. ru_maxrss is the
    // peak of the whole process, in KiB on Linux.
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    std::cout << "seconds=" << segundos << " sent=" << contar("E") << " queued=" << contar("G")
              << " peak_kib=" << uso.ru_maxrss << "\n";
    LiberarConexao();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // argc includes the program name and the command, hence 5 for preparar with its three
    // arguments and 2 for enviar. A wrong count falls through to the usage text and exit code 2.
    const std::string comando = argc > 1 ? argv[1] : "";
    if (comando == "preparar" && argc == 5)
        return Preparar(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (comando == "enviar" && argc == 2)
        return Enviar();
    std::cerr << "usage: orvek_bench_fila preparar N PORT DIR | enviar\n";
    return 2;
}
