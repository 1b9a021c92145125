// TAtualizadorVersao: see atualizador_versao.h.
#include "updater/atualizador_versao.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "foundation/manipular_arquivos_copia.h"
#include "foundation/manipular_arquivos_zip.h"
#include "foundation/nome_arquivo_seguro.h"
#include "foundation/orvek_util_processo.h"
#include "foundation/robo_log.h"
#include "foundation/verificador_assinatura.h"
#include "foundation/versionamento_sistema.h"
#include "platform/private_temp_folder.h"
#include "platform/win_path.h"
#include "updater/frm_atualizador_automatico.h"
#include "updater/janela_progresso_texto.h"
#include "updater/troca_autoatualizacao.h"

namespace {

namespace fs = std::filesystem;

// Holds the form maker that AtualizarVersao uses and DefinirFabricaJanela exchanges. Being local
// to the function, it is built on first use, so a caller running during static initialization
// finds it ready. Empty means the text form.
TAtualizadorVersao::TFabricaJanela& Fabrica()
{
    static TAtualizadorVersao::TFabricaJanela fabrica;
    return fabrica;
}

// Gives the errors of the self-update one common prefix, which the tests search for in the log,
// and the log type that also sends mail.
void LogarErro(const std::string& pTexto)
{
    TRoboLog::GerarLogErro("[AtualizarVersao][Erro]: " + pTexto, TTipoLog::tmEnvioEmail);
}

// Every file below pPasta, as paths relative to it, in a fixed order.
std::vector<fs::path> ArquivosAbaixo(const fs::path& pPasta)
{
    // Folders are not listed, so an empty folder in an archive counts as no content. Directory
    // iteration has no defined order; sorting gives the swap the same order on each machine, for
    // example OrvekUpdateConfigurador.exe, Orvek_Update.exe, docs/leia.txt.
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::recursive_directory_iterator(pPasta))
        if (e.is_regular_file())
            arquivos.push_back(fs::relative(e.path(), pPasta));
    std::sort(arquivos.begin(), arquivos.end());
    return arquivos;
}

// The caller's files are as before, the form is closed, the result is False.
struct TFim {
    // Only a reference: the form must outlive this guard, so the guard has to be declared after
    // the pointer that owns it.
    IJanelaProgresso& Janela;
    // Runs on each way out after the form is shown, exceptions included. On success
    // AtualizarVersao has already closed the form, so Fechar() must accept a second call.
    ~TFim() { Janela.Fechar(); }
};

} // namespace

TAtualizadorVersao::TFabricaJanela TAtualizadorVersao::DefinirFabricaJanela(TFabricaJanela pFabrica)
{
    // After the swap the by-value parameter holds the previous maker, which is what goes back to
    // the caller for a later restore.
    std::swap(Fabrica(), pFabrica);
    return pFabrica;
}

void TAtualizadorVersao::ReiniciarServico(const std::string& pNomeServico, TStatusServico pInicial,
                                          TStatusServico pAtual)
{
    // A service that was not running at the beginning is left alone, whatever it reads now.
    if (pNomeServico.empty() || pInicial != TStatusServico::mExecutando)
        return;
    // Running at first and mParado now gives a start; running at first and still mExecutando gives
    // none. The result of the start is dropped, so a failed start does not change what the update
    // returns.
    if (pAtual == TStatusServico::mErroDesconhecido || pAtual == TStatusServico::mNaoInstalado ||
        pAtual == TStatusServico::mParado)
        (void)TManipularServicos::Servico(TAcao::mIniciar, pNomeServico, "", 0, false);
}

std::string TAtualizadorVersao::TextoScriptReinicio(const std::string& pPrograma)
{
    // Within single quotes the shell expands nothing, so only the apostrophe needs care: it closes
    // the quotes, adds an escaped apostrophe and opens them again. The path /k/it's becomes
    // '/k/it'\''s'.
    std::string citado = "'";
    for (const char c : pPrograma)
        citado += c == '\'' ? std::string("'\\''") : std::string(1, c);
    citado += "'";
    // The pause gives the calling updater time to end before its successor starts, and the
    // ampersand lets the script finish without waiting for that program.
    return "sleep 1\n" + citado + " &\nexit\n";
}

bool TAtualizadorVersao::ReiniciarApplicativoDelphi(const std::string& pPrograma)
{
    try {
        const fs::path programa = orvek::platform::toNativePath(pPrograma).value_or(fs::path(pPrograma));
        const fs::path script = programa.parent_path() / kScriptReinicio;
        {
            // The inner block closes the stream before the script is started; otherwise the text
            // could still be in the buffer. An older script is truncated, not appended to.
            std::ofstream arquivo(script, std::ios::binary | std::ios::trunc);
            arquivo << TextoScriptReinicio(programa.string());
        }
        // Ten looks with a pause before each but the first, so at most nine seconds of waiting.
        for (int tentativa = 0; tentativa < 10; ++tentativa) {
            if (tentativa > 0)
                std::this_thread::sleep_for(std::chrono::seconds(1));
            // With an error code the check does not throw: a failed look counts as "not there yet"
            // and the loop goes on.
            std::error_code ec;
            if (fs::is_regular_file(script, ec))
                return TOrvekUtil::ExecuteShell(script.string(), "", 0, 0) == TOrvekUtil::kShellIniciado;
        }
    } catch (...) {
    }
    return false;
}

// The order matters: version, download, signature, unpacking and listing all come before the
// service is stopped, so a bad archive causes no interruption. Apart from removing the old restart
// script, the program's folder is not changed before the swap.
bool TAtualizadorVersao::AtualizarVersao(const std::string& NomeEXEApp, const std::string& /*NomeEXEServico*/,
                                         const std::string& NomeServico, const std::string& NomeZipBaixar,
                                         bool Avisar)
{
    try {
        std::string nomePrograma = NomeEXEApp;
        // The text is searched for ".exe" at any place, so Orvek_Update becomes Orvek_Update.exe
        // and a full name stays as it is.
        if (nomePrograma.find(".exe") == std::string::npos)
            nomePrograma += ".exe";
        const fs::path programa = orvek::platform::toNativePath(nomePrograma).value_or(fs::path(nomePrograma));
        const fs::path pasta = programa.parent_path();
        (void)TManipularArquivos::ApagarArquivo((pasta / kScriptReinicio).string(), 10, 100);
        // The name is later joined to the private folder's path, so a folder part in it could lead
        // the download elsewhere. The refusal comes without a log entry.
        if (!NomeArquivoSimples(NomeZipBaixar))
            return false;

        // Both entries are handed to the form below, so a program whose version yields fewer than
        // two ends the update here, before a form is made.
        const std::vector<std::string> versao = TVersionamentoSistema::GetVersao(programa.string());
        if (versao.size() < 2)
            return false;

        // Declared ahead of form and fim, which both refer to it, so that it is destroyed after
        // them.
        std::unique_ptr<IJanelaProgresso> janela =
            Fabrica() ? Fabrica()() : std::make_unique<TJanelaProgressoTexto>();
        TFrmAtualizadorAutomatico form(*janela, programa.string());
        if (!form.ExisteAtualizacaoEUsuarioQuerAtualizar(versao[0], versao[1], Avisar))
            return false;

        form.FormShow();
        // Created only once the form is shown: the earlier returns have nothing to close.
        const TFim fim{*janela};
        // A folder of this run's own: no other user or run can plant or read
        // the archive between its download and its unpacking.
        const orvek::platform::PrivateTempFolder temporaria("Orvek_Update");
        // Tells the form where to save; BaixarAtualizacao() takes no path of its own. The
        // signature check and the unpacking read the same field.
        form.sNomeArquivoZip = (temporaria.path() / NomeZipBaixar).string();
        if (!form.BaixarAtualizacao())
            return false;

        // Has to stay ahead of the unpacking, so that contents of an archive with a refused
        // signature are not even written to the temporary folder.
        const TResultadoAssinatura assinatura = TVerificadorAssinatura::Verificar(form.sNomeArquivoZip);
        if (!assinatura.Aceito()) {
            LogarErro(assinatura.Mensagem);
            return false;
        }
        // Unpacked aside first: a broken archive never touches the kit.
        const fs::path conteudo = temporaria.path() / "conteudo";
        try {
            TManipularArquivos::DesCompactarAll(form.sNomeArquivoZip, conteudo.string());
        } catch (const std::exception& e) {
            LogarErro(e.what());
            return false;
        }
        // Listed from disk and not from the archive, so the swap deals with exactly the files that
        // were unpacked.
        const std::vector<fs::path> arquivos = ArquivosAbaixo(conteudo);
        if (arquivos.empty()) {
            LogarErro("o arquivo " + NomeZipBaixar + " não contém arquivos");
            return false;
        }

        // These values stay when no service is named; ReiniciarServico then returns on the empty
        // name without looking at them.
        TStatusServico inicial = TStatusServico::mErroDesconhecido;
        TStatusServico atual = inicial;
        if (!NomeServico.empty()) {
            inicial = TManipularServicos::StatusServico(NomeServico);
            atual = inicial;
            if (inicial == TStatusServico::mExecutando) {
                (void)TManipularServicos::Servico(TAcao::mParar, NomeServico, "", 0, false);
                // Waits at most 20 times 500 ms, that is 10 seconds. The first reading other than
                // mExecutando ends the wait, including an unknown state.
                for (int i = 0; i < 20 && atual == TStatusServico::mExecutando; ++i) {
                    TManipularServicos::Esperar(500);
                    atual = TManipularServicos::StatusServico(NomeServico);
                }
            }
            // Gives up before any file is replaced, since the service may still be using its
            // program.
            if (atual == TStatusServico::mExecutando) {
                LogarErro("o serviço " + NomeServico + " não parou");
                return false;
            }
        }

        std::vector<TParTroca> pares;
        // Source and target share the relative path, so subfolders are kept: docs/leia.txt goes to
        // docs/leia.txt below the program's folder.
        for (const fs::path& relativo : arquivos)
            pares.push_back({(conteudo / relativo).string(), (pasta / relativo).string()});
        // The answer is an error text, and empty means success. The journal lies in the program's
        // folder, beside the files it concerns.
        const std::string erro = TrocarArquivosAutoatualizacao(pares, (pasta / "Atualiza.diario").string());
        if (!erro.empty()) {
            LogarErro(erro);
            // A failed swap must not leave the service down: it is started on the files that were
            // put back. The state passed is the last one read before the swap.
            ReiniciarServico(NomeServico, inicial, atual);
            return false;
        }
        ReiniciarServico(NomeServico, inicial, atual);
        janela->Fechar();
        return ReiniciarApplicativoDelphi(programa.string());
    } catch (const std::exception& e) {
        // By now the locals of the try block are gone, so the form is closed and the private
        // folder removed before the error is logged.
        LogarErro(e.what());
    } catch (...) {
        LogarErro("erro desconhecido");
    }
    return false;
}
