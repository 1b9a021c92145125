// TAtualizadorVersao: see atualizador_versao.h.
#include "updater/atualizador_versao.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/manipular_arquivos_copia.h"
#include "foundation/manipular_arquivos_zip.h"
#include "foundation/manipular_servicos.h"
#include "foundation/nome_arquivo_seguro.h"
#include "foundation/orvek_util_processo.h"
#include "foundation/registro_servico_atualizacao.h"
#include "foundation/robo_log.h"
#include "foundation/troca_arquivos.h"
#include "foundation/verificador_assinatura.h"
#include "foundation/versionamento_sistema.h"
#include "platform/file_operations.h"
#include "platform/private_temp_folder.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "updater/atualizador_automatico.h"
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

// The folder and all below it are removed at the end of the scope.
struct TApagarAoFim {
    fs::path Pasta;
    ~TApagarAoFim() { (void)orvek::platform::fileOperations().removeTree(Pasta); }
};

// A top-level name of the archive that the self-update's own swap uses in
// the kit folder: its unpack folder, its journal and the journal's other names.
bool NomeReservado(const fs::path& pNome)
{
    const std::string nome = orvek::platform::asciiLower(pNome.string());
    return nome == orvek::platform::asciiLower(TAtualizadorVersao::kPastaConteudo) ||
           nome.rfind(orvek::platform::asciiLower(TAtualizadorVersao::kDiario), 0) == 0;
}

// The file version of the program pNome (any letter case, at the top of the
// unpacked archive pConteudo); "" when the archive does not carry it or it has none.
std::string VersaoDoPrograma(const fs::path& pConteudo, const std::vector<fs::path>& pArquivos, const std::string& pNome)
{
    for (const fs::path& relativo : pArquivos)
        if (!relativo.has_parent_path() && orvek::platform::equalsIgnoringCase(relativo.string(), pNome))
            return TVersionamentoSistema::VersaoEXE((pConteudo / relativo).string());
    return "";
}

// The listed version the self-update refused, remembered in the kit folder.
std::optional<std::string> VersaoRecusada(const fs::path& pPasta)
{
    std::ifstream arquivo(pPasta / TAtualizadorVersao::kVersaoRecusada, std::ios::binary);
    if (!arquivo)
        return std::nullopt;
    std::string texto(256, '\0');   // a version is short; a bigger file is read in part
    arquivo.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    texto.resize(static_cast<size_t>(arquivo.gcount()));
    if (const size_t fim = texto.find('\n'); fim != std::string::npos)
        texto.resize(fim);
    return texto;
}

void LembrarVersaoRecusada(const fs::path& pPasta, const std::string& pVersao)
{
    auto arquivo = orvek::platform::fileOperations().createFile(pPasta / TAtualizadorVersao::kVersaoRecusada, 0644);
    if (!arquivo.ok())
        return;
    const std::string texto = pVersao + "\n";
    (void)arquivo.value()->write(texto.data(), texto.size());
    (void)arquivo.value()->close();
}

// Records in pPasta, before the self-update stops it, that service pServico
// was running, keeping the backups a standing record names. "" or the error.
std::string RegistrarServicoExecutando(const fs::path& pPasta, const std::string& pServico)
{
    std::string erro;
    TRegistroServicoAtualizacao registro =
        TRegistroServicoAtualizacao::Ler(pPasta.string(), erro).value_or(TRegistroServicoAtualizacao{});
    if (!erro.empty())
        LogarErro(erro);
    registro.Servico = pServico;
    registro.Executando = true;
    return registro.Gravar(pPasta.string());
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

std::string TAtualizadorVersao::RecuperarTrocaInterrompida(const std::string& pPasta)
{
    const fs::path pasta = orvek::platform::toNativePath(pPasta).value_or(fs::path(pPasta));
    if (const std::string erro = TTrocaArquivos::Recuperar((pasta / kDiario).string()); !erro.empty())
        return erro;
    // The kit's files are whole again: a service a killed run stopped runs again.
    TAtualizadorAutomatico::RetomarServico(pasta.string());
    // What the killed run had unpacked and not yet staged.
    const fs::path conteudo = pasta / kPastaConteudo;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(conteudo, ec)))
        if (const auto s = orvek::platform::fileOperations().removeTree(conteudo); !s.ok())
            return "não foi possível apagar a pasta \"" + conteudo.string() + "\": " + s.message();
    return "";
}

bool TAtualizadorVersao::AtualizarVersao(const std::string& NomeEXEApp, const std::string& /*NomeEXEServico*/,
                                         const std::string& NomeServico, const std::string& NomeZipBaixar,
                                         bool Avisar, bool* pFalhou)
{
    bool falhou = false;
    // Every failure is logged with mail, and the caller learns of it.
    auto falha = [&](const std::string& pTexto) {
        LogarErro(pTexto);
        falhou = true;
        return false;
    };
    const bool atualizado = [&]() -> bool {
        try {
            std::string nomePrograma = NomeEXEApp;
            if (nomePrograma.find(".exe") == std::string::npos)
                nomePrograma += ".exe";
            const fs::path programa = orvek::platform::toNativePath(nomePrograma).value_or(fs::path(nomePrograma));
            const fs::path pasta = programa.parent_path();
            (void)TManipularArquivos::ApagarArquivo((pasta / kScriptReinicio).string(), 10, 100);
            if (!NomeArquivoSimples(NomeZipBaixar))
                return false;
            // A self-update that a kill interrupted is put right before anything else.
            if (const std::string erro = RecuperarTrocaInterrompida(pasta.string()); !erro.empty())
                return falha(erro);

            const std::vector<std::string> versao = TVersionamentoSistema::GetVersao(programa.string());
            if (versao.size() < 2)
                return false;

            std::unique_ptr<IJanelaProgresso> janela =
                Fabrica() ? Fabrica()() : std::make_unique<TJanelaProgressoTexto>();
            TFrmAtualizadorAutomatico form(*janela, programa.string());
            if (!form.ExisteAtualizacaoEUsuarioQuerAtualizar(versao[0], versao[1], Avisar))
                return form.ErroConsulta().empty()
                           ? false   // answered: nothing newer
                           : falha("não foi possível consultar a versão publicada do " + versao[0] + ": " +
                                   form.ErroConsulta());
            const std::string listada = form.VersaoListada();
            // A version refused once is not fetched again.
            if (const auto recusada = VersaoRecusada(pasta);
                recusada && TVersionamentoSistema::MesmaVersao(*recusada, listada))
                return false;

            form.FormShow();
            const TFim fim{*janela};
            // A folder of this run's own: no other user or run can plant or
            // read the archive between its download and its unpacking.
            const orvek::platform::PrivateTempFolder temporaria("Orvek_Update");
            form.sNomeArquivoZip = (temporaria.path() / NomeZipBaixar).string();
            if (!form.BaixarAtualizacao())
                return form.ErroDownload().empty()
                           ? false   // cancelled
                           : falha("não foi possível baixar a atualização " + NomeZipBaixar + ": " +
                                   form.ErroDownload());

            const TResultadoAssinatura assinatura = TVerificadorAssinatura::Verificar(form.sNomeArquivoZip);
            if (!assinatura.Aceito())
                return falha(assinatura.Mensagem);
            // Unpacked beside the kit's files, in a folder of the self-update's
            // own, so that each file is staged by a rename on the same file
            // system and a kill leaves a journal its recovery accepts. A
            // broken archive never touches the kit's files.
            const fs::path conteudo = pasta / kPastaConteudo;
            const TApagarAoFim apagarConteudo{conteudo};
            if (const auto s = orvek::platform::fileOperations().createDirectories(conteudo); !s.ok())
                return falha(s.message());
            (void)orvek::platform::fileOperations().setMode(conteudo, 0700);
            try {
                TManipularArquivos::DesCompactarAll(form.sNomeArquivoZip, conteudo.string());
            } catch (const std::exception& e) {
                return falha(e.what());
            }
            const std::vector<fs::path> arquivos = ArquivosAbaixo(conteudo);
            if (arquivos.empty())
                return falha("o arquivo " + NomeZipBaixar + " não contém arquivos");
            for (const fs::path& relativo : arquivos)
                if (NomeReservado(*relativo.begin()))
                    return falha("o arquivo " + NomeZipBaixar + " contém " + relativo.generic_string() +
                                 ", um nome da própria atualização");
            // The archive must carry the listed version of this program, or
            // every restart would fetch and install it again.
            const std::string nova = VersaoDoPrograma(conteudo, arquivos, programa.filename().string());
            if (!TVersionamentoSistema::MesmaVersao(nova, listada)) {
                LembrarVersaoRecusada(pasta, listada);
                return falha("o arquivo " + NomeZipBaixar + " traz " + programa.filename().string() + " " +
                             (nova.empty() ? std::string("sem versão") : "na versão " + nova) +
                             ", não na versão listada " + listada +
                             "; a atualização foi recusada e esta versão não será baixada de novo");
            }

            TStatusServico inicial = TStatusServico::mErroDesconhecido;
            TStatusServico atual = inicial;
            if (!NomeServico.empty()) {
                inicial = TManipularServicos::StatusServico(NomeServico);
                atual = inicial;
                if (inicial == TStatusServico::mExecutando) {
                    // On disk before the stop: a run after a kill starts it again.
                    if (const std::string erro = RegistrarServicoExecutando(pasta, NomeServico); !erro.empty())
                        return falha("o estado do serviço " + NomeServico + " não pôde ser registrado: " + erro +
                                     "; o serviço não foi parado");
                    (void)TManipularServicos::Servico(TAcao::mParar, NomeServico, "", 0, false);
                    for (int i = 0; i < 20 && atual == TStatusServico::mExecutando; ++i) {
                        TManipularServicos::Esperar(500);
                        atual = TManipularServicos::StatusServico(NomeServico);
                    }
                }
                if (atual == TStatusServico::mExecutando) {
                    TAtualizadorAutomatico::RetomarServico(pasta.string());   // clears the record
                    return falha("o serviço " + NomeServico + " não parou");
                }
            }

            std::vector<TParTroca> pares;
            for (const fs::path& relativo : arquivos)
                pares.push_back({(conteudo / relativo).string(), (pasta / relativo).string()});
            const std::string erro = TrocarArquivosAutoatualizacao(pares, (pasta / kDiario).string());
            // A service this run stopped is started again, and the record goes once it runs.
            if (inicial == TStatusServico::mExecutando)
                TAtualizadorAutomatico::RetomarServico(pasta.string());
            if (!erro.empty())
                return falha(erro);
            (void)orvek::platform::fileOperations().removeFile(pasta / kVersaoRecusada);
            janela->Fechar();
            if (!ReiniciarApplicativoDelphi(programa.string()))
                return falha("o script " + std::string(kScriptReinicio) + " não pôde ser iniciado");
            return true;
        } catch (const std::exception& e) {
            return falha(e.what());
        } catch (...) {
            return falha("erro desconhecido");
        }
    }();
    if (pFalhou)
        *pFalhou = falhou;
    return atualizado;
}
