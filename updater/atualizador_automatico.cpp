// The update of a named service: see atualizador_automatico.h.
#include "updater/atualizador_automatico.h"

#include <exception>
#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "foundation/manipular_arquivos.h"
#include "foundation/net.h"
#include "foundation/nome_arquivo_seguro.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/robo_log.h"
#include "foundation/service_versao_sistema.h"
#include "foundation/servico.h"
#include "foundation/troca_arquivos.h"
#include "foundation/verificador_assinatura.h"
#include "platform/deploy_settings.h"
#include "platform/file_operations.h"
#include "platform/service_registry.h"
#include "platform/text_case.h"
#include "platform/text_replace.h"
#include "platform/win_path.h"

namespace {

constexpr const char* kTag = "[TAtualizadorAutomatico]";

// Logs without marking the run as failed; Falhar is the method that also sets FFalhou.
void Registrar(const std::string& pMensagem) { TRoboLog::GerarLogErro(std::string(kTag) + pMensagem, TTipoLog::tmEnvioEmail); }

// Runs one step; an exception it raises is logged as the step's error.
template <typename F>
bool Passo(const char* pPasso, F&& pFazer, const std::function<void(const std::string&)>& pFalhar)
{
    // Only an exception is reported here. A false returned by the step itself is passed on as it
    // is.
    try {
        return pFazer();
    } catch (const std::exception& e) {
        pFalhar(std::string(pPasso) + "[Erro]: " + e.what());
        return false;
    }
}

// The running program's folder with its trailing separator.
std::string PastaDoPrograma()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "";
    const std::string pasta = orvek::platform::toWindowsPath(exe.parent_path());
    // A path that still begins with "/" after the conversion is a native one and ends in "/"; one
    // in Windows form ends in "\".
    return pasta + (pasta.rfind('/', 0) == 0 ? "/" : "\\");
}

// The names directly in one folder, listed once: a run over many files stays
// linear. A name is found as spelled first, then ignoring (ASCII) case, as
// platform/win_path maps a Windows-form name.
class TPastaListada {
public:
    explicit TPastaListada(const std::filesystem::path& pPasta)
    {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(pPasta, ec), fim; !ec && it != fim; it.increment(ec)) {
            std::string nome = it->path().filename().string();
            // The upper-cased map takes its copy before nome is moved into the set. emplace keeps
            // an existing entry, so of "a.dll" and "A.DLL" the first one listed answers for names
            // that match neither spelling exactly.
            FMaiusculos.emplace(orvek::platform::asciiUpper(nome), nome);
            FExatos.insert(std::move(nome));
        }
    }
    // The name as it exists in the folder; nullopt when no name matches.
    std::optional<std::string> Achar(const std::string& pNome) const
    {
        // The exact spelling wins, so when two names differ in case alone, asking for one of them
        // does not return the other.
        if (FExatos.count(pNome))
            return pNome;
        const auto achado = FMaiusculos.find(orvek::platform::asciiUpper(pNome));
        if (achado == FMaiusculos.end())
            return std::nullopt;
        return achado->second;
    }

private:
    std::set<std::string> FExatos;
    std::map<std::string, std::string> FMaiusculos; // upper-cased -> as spelled (the first one listed)
};

std::filesystem::path PastaNativa(const std::string& pPasta)
{
    const auto nativa = orvek::platform::toNativePath(pPasta);
    // Raised so that no caller goes on with an empty path.
    if (!nativa)
        throw std::runtime_error("pasta inválida: " + pPasta);
    return *nativa;
}

std::string Extensao(const std::string& pNome)
{
    const size_t ponto = pNome.rfind('.');
    // With the dot and in lower case: "Kit.ZIP" gives ".zip", and a name without a dot gives "".
    return ponto == std::string::npos ? "" : orvek::platform::asciiLower(pNome.substr(ponto));
}

} // namespace

TAtualizadorAutomatico::TAtualizadorAutomatico(std::string NomeSistema, std::string VersaoApp,
                                               std::string NomeServico, std::string ExeServico)
    : FNomeSistema(std::move(NomeSistema)), FVersaoApp(std::move(VersaoApp)),
      FNomeServico(std::move(NomeServico)), FExeServico(std::move(ExeServico)), FPathTrabalho(PastaDoPrograma())
{
    // Uses the same separator as the program's folder, so "C:\Kit\" gives "C:\Kit\temp_api\".
    const char separador = FPathTrabalho.rfind('/', 0) == 0 ? '/' : '\\';
    FPathTemp = FPathTrabalho + "temp_api" + separador;
}

void TAtualizadorAutomatico::Falhar(const std::string& pMensagem)
{
    FFalhou = true;
    Registrar(pMensagem);
}

bool TAtualizadorAutomatico::NomesValidos()
{
    // An empty service name means an update of files alone: the steps that stop and restart a
    // service are skipped.
    if (FNomeServico.empty())
        return true;
    // A name that begins with "-" is refused even if the registry would accept it. The check comes
    // before anything is read, fetched or stopped.
    if (!orvek::platform::ServiceRegistry::isValidName(FNomeServico) || FNomeServico.front() == '-') {
        Falhar("[Servico]: nome de serviço inválido, nada foi executado: \"" + FNomeServico + "\"");
        return false;
    }
    if (!NomeArquivoSimples(FExeServico)) {
        Falhar("[Servico]: nome de executável inválido, nada foi executado: \"" + FExeServico + "\"");
        return false;
    }
    return true;
}

bool TAtualizadorAutomatico::BuscarVersao()
{
    TSemVersao motivo;
    FAtualizacaoSistemas = TServiceVersaoSistema::BuscarVersaoSistema(FNomeSistema, FVersaoApp, &motivo);
    // Nothing newer is no failure; a version check that could not take place is.
    if (!FAtualizacaoSistemas && motivo.Motivo != msvNenhumaVersao && motivo.Motivo != msvNenhum)
        Falhar("[BuscarVersao]: a versão de " + FNomeSistema + " não pôde ser consultada: " + motivo.Mensagem);
    return FAtualizacaoSistemas.has_value();
}

// Needs a published version with its nomeExe. BaixarArquivo checks the name before its first call
// here, and Descompactar runs only after that step succeeded.
std::string TAtualizadorAutomatico::ArquivoBaixado() const { return FPathTemp + *FAtualizacaoSistemas->nomeExe; }

bool TAtualizadorAutomatico::BaixarArquivo()
{
    // The exception is caught by Passo, which logs it as the error of this step.
    if (!FAtualizacaoSistemas->nomeExe || !FAtualizacaoSistemas->CaminhoFTP)
        throw std::runtime_error("a versão publicada não traz nomeExe ou CaminhoFTP");
    const std::string& nome = *FAtualizacaoSistemas->nomeExe;
    // The name becomes part of a local path and of the address, so it must be a plain file name
    // without folders. The message quotes at most its first 300 bytes.
    if (!NomeArquivoSimples(nome)) {
        Falhar("[BaixarArquivo]: nomeExe inválido, nada foi baixado: \"" + nome.substr(0, 300) + "\"");
        return false;
    }
    // Leftovers of an earlier run must never be swapped in with this one.
    if (orvek::platform::directoryExists(FPathTemp) && !TManipularArquivos::LimpaArvorePasta(0, FPathTemp)) {
        Falhar("[BaixarArquivo]: não foi possível esvaziar " + FPathTemp);
        return false;
    }
    if (const auto criada = orvek::platform::fileOperations().createDirectories(PastaNativa(FPathTemp)); !criada.ok())
        throw std::runtime_error(criada.message());

    // The file name is appended first, then the fixed "/orveksistemas1/Web/" part of the address
    // is replaced by the configured download area. An address without that part stays as
    // published.
    const std::string endereco =
        orvek::platform::replacedAll(*FAtualizacaoSistemas->CaminhoFTP + nome, "/orveksistemas1/Web/", TOrvekUtil::BaseAreaDownload());
    const std::string destino = ArquivoBaixado();
    try {
        (void)TNet::BaixarHTTP(endereco, destino);
    } catch (const std::exception& e) {
        // Raised again with the address in front, so the log tells which download failed.
        throw std::runtime_error(endereco + ": " + e.what());
    }

    // When ChavePublica is set, the package needs a signature at its own address plus ".sig" and
    // must pass Verificar before Descompactar opens it. A signature that cannot be fetched ends
    // the step just as a rejected one does.
    if (orvek::platform::DeploySettings::optional("Seguranca", "ChavePublica")) {
        const std::string assinatura = destino + ".sig";
        try {
            (void)TNet::BaixarHTTP(endereco + ".sig", assinatura);
        } catch (const std::exception& e) {
            Falhar("[BaixarArquivo]: assinatura de " + endereco + " não obtida: " + e.what());
            return false;
        }
        const TResultadoAssinatura resultado = TVerificadorAssinatura::Verificar(destino);
        // The signature is no file of the kit: it must not be swapped in.
        (void)TManipularArquivos::ApagarArquivo(assinatura, 10, 100);
        // The verdict is looked at after the signature file is deleted, so that deletion is
        // attempted whether the package is accepted or not.
        if (!resultado.Aceito()) {
            Falhar("[BaixarArquivo]: " + resultado.Mensagem);
            return false;
        }
    }
    return true;
}

// Extracts into the folder that holds the package itself, which is why PlanejarItens has to leave
// ".zip" files out of the swap.
bool TAtualizadorAutomatico::Descompactar() { return TManipularArquivos::DesCompactarAll(ArquivoBaixado(), FPathTemp); }

std::optional<std::vector<std::string>> TAtualizadorAutomatico::ListarArquivos()
{
    // nullopt means that the folder could not be read, which SubstituirArquivos treats as a
    // failure. An empty list is a valid answer with nothing to swap.
    if (!orvek::platform::directoryExists(FPathTemp))
        return std::nullopt;
    std::vector<TArquivo> arquivos;
    if (!TManipularArquivos::Get_ListaPasta(FPathTemp, "*.*", arquivos))
        return std::nullopt;
    std::vector<std::string> nomes;
    for (const TArquivo& a : arquivos)
        nomes.push_back(a.Nome);
    return nomes;
}

// Plans the swap without touching the updater's folder: for each staged file, where it goes, the
// name its predecessor is kept under and, if that name is occupied, where the occupant moves
// first. The plan is carried out later by TSubstituicaoArquivos. The only files deleted here are
// staged ".zip" ones.
std::vector<TItemSubstituicao> TAtualizadorAutomatico::PlanejarItens(const std::vector<std::string>& pNomes)
{
    // Every name is resolved against one listing of the updater's folder.
    const std::filesystem::path kit = PastaNativa(FPathTrabalho);
    const std::filesystem::path preparo = PastaNativa(FPathTemp);
    // Listed once, before the swap, so it does not show the names this plan hands out; tomados
    // keeps track of those. A name is free when it is in neither.
    const TPastaListada pasta(kit);
    // Backup names this run uses (upper-cased): never deleted or overwritten by it.
    std::set<std::string> tomados;
    const std::set<std::string> registrados = FRegistro.NomesProtegidos();
    auto livre = [&](const std::string& pNome) {
        return !tomados.count(orvek::platform::asciiUpper(pNome)) && !pasta.Achar(pNome);
    };
    auto nomeLivre = [&](const std::string& pBase) {
        const std::string carimbado = TManipularArquivos::NomeArquivoOldCarimbado(pBase);
        if (livre(carimbado))
            return carimbado;
        const std::string semOld = carimbado.substr(0, carimbado.size() - 4);
        // Counts up until a name is free: if "x.old" is taken it tries "x-1.old", then "x-2.old".
        for (int n = 1;; ++n)
            if (std::string nome = semOld + "-" + std::to_string(n) + ".old"; livre(nome))
                return nome;
    };
    auto tomar = [&](const std::string& pNome) { tomados.insert(orvek::platform::asciiUpper(pNome)); };

    std::vector<TItemSubstituicao> itens;
    for (const std::string& nome : pNomes) {
        if (Extensao(nome) == ".zip") {
            (void)TManipularArquivos::ApagarArquivo((preparo / nome).string(), 10, 100);
            continue;
        }
        TItemSubstituicao item;
        item.Novo = (preparo / nome).string();
        const std::optional<std::string> destino = pasta.Achar(nome);
        // Keeps the spelling found in the folder: a staged "APP.EXE" replaces an existing
        // "app.exe" instead of landing beside it.
        item.Destino = (kit / destino.value_or(nome)).string();
        if (destino) {
            // Names differing in their extension alone can share a backup name. If "a.exe" and
            // "a.dll" both map to "a.old", the first one planned takes it; the second finds it in
            // tomados and gets a stamped name from nomeLivre.
            std::string backup = TManipularArquivos::NomeArquivoOld(*destino);
            // A backup an unfinished run made is kept: this run's goes beside it.
            if (tomados.count(orvek::platform::asciiUpper(backup)) ||
                (registrados.count(orvek::platform::asciiUpper(backup)) && pasta.Achar(backup)))
                backup = nomeLivre(*destino);
            tomar(backup);
            // A file already holding the backup name is not overwritten: BackupAntigo is the free
            // name it is moved to. Both names are taken, so no later item of this plan can receive
            // either.
            if (const std::optional<std::string> antigo = pasta.Achar(backup)) {
                backup = *antigo;
                const std::string afastado = nomeLivre(backup);
                tomar(afastado);
                item.BackupAntigo = (kit / afastado).string();
            }
            item.Backup = (kit / backup).string();
        }
        // A file with no predecessor goes in with Backup and BackupAntigo empty, and so adds no
        // name to the record.
        itens.push_back(std::move(item));
    }
    return itens;
}

std::string TAtualizadorAutomatico::GravarRegistro()
{
    if (const std::string erro = FRegistro.Gravar(FPathTrabalho); !erro.empty())
        return erro;
    // Set only after the write succeeded; Encerrar uses it to tell whether there is a record to
    // delete or update.
    FComRegistro = true;
    return "";
}

bool TAtualizadorAutomatico::SubstituirArquivos(std::optional<TSubstituicaoArquivos>& pTroca)
{
    const auto nomes = ListarArquivos();
    if (!nomes) {
        Falhar("[SubstituirArquivos]: a pasta " + FPathTemp + " não pôde ser lida; nada foi trocado");
        return false;
    }
    std::vector<TItemSubstituicao> itens = PlanejarItens(*nomes);
    // The backups this swap makes are on record before the first is made.
    std::set<std::string> registrados = FRegistro.NomesProtegidos();
    // The set compares upper-cased names, so a backup already on record is not added twice. New
    // names go to the end of the list, behind the inherited ones.
    for (const TItemSubstituicao& item : itens)
        if (std::string nome = std::filesystem::path(item.Backup).filename().string();
            !nome.empty() && registrados.insert(orvek::platform::asciiUpper(nome)).second)
            FRegistro.Backups.push_back(std::move(nome));
    if (const std::string erro = GravarRegistro(); !erro.empty()) {
        Falhar("[SubstituirArquivos][Erro]: " + erro + "; nada foi trocado");
        // Drops what this run appended and keeps the inherited names at the front: with 2
        // inherited and 3 added, resize(2) leaves the first 2.
        FRegistro.Backups.resize(FBackupsHerdados);
        return false;
    }
    pTroca.emplace(std::move(itens), Diario());
    if (pTroca->Executar())
        return true;
    // The new backup names leave the record only if everything was put back. After a partial
    // restore they stay, because those files may hold the only old copy.
    if (pTroca->FRestaurado)
        FRegistro.Backups.resize(FBackupsHerdados);
    Falhar("[SubstituirArquivos][Erro]: " + pTroca->FErro +
           (pTroca->FRestaurado ? "; os arquivos de " + FPathTrabalho + " foram restaurados"
                                : "; nem todos os arquivos de " + FPathTrabalho + " puderam ser restaurados"));
    // FErro and FRestaurado are read for the message above before this destroys the object that
    // holds them.
    pTroca.reset();
    return false;
}

bool TAtualizadorAutomatico::PararServico()
{
    FStatusInicial = TManipularServicos::StatusServico(FNomeServico);
    FUltimoStatus = FStatusInicial;
    // The state as it really is, kept apart from FStatusInicial, which the record may override. A
    // stop is requested only of a service that is running now.
    const bool executando = FStatusInicial == TStatusServico::mExecutando;
    // A service the record names as running (stopped by a killed run or by
    // the configurator's hand-over) counts as running before this run.
    if (FRegistro.Executando)
        FStatusInicial = TStatusServico::mExecutando;
    if (FStatusInicial != TStatusServico::mExecutando)
        return true;
    // Written before the stop: if this run is killed while the service is down, the record tells
    // the next run, or RetomarServico, to start it again. Without the record the service is not
    // stopped at all.
    FRegistro.Executando = true;
    if (const std::string erro = GravarRegistro(); !erro.empty()) {
        Falhar("[PararServico][Erro]: o estado do serviço " + FNomeServico + " não pôde ser registrado: " + erro +
               "; o serviço não foi parado");
        return false;
    }
    std::string erro;
    if (executando)
        (void)TManipularServicos::Servico(TAcao::mParar, FNomeServico, "", 0, true, &erro);
    // Waits one second a round for two things together: the state reads stopped and the service
    // has no process left. The state alone is not enough, since a process still ending could hold
    // the files about to be swapped.
    for (int passo = 1; passo <= kPassosParada; ++passo) {
        FUltimoStatus = TManipularServicos::StatusServico(FNomeServico);
        TManipularServicos::Esperar(1000);
        // Its process as the service manager knows it, not any process of
        // that file name a user may run.
        if (FUltimoStatus == TStatusServico::mParado && TServico::ProcessoServico(FNomeServico) == 0) {
            TManipularServicos::Esperar(1000);
            return true;
        }
    }
    // One more look after the last round, so a service that stopped during the final wait is still
    // accepted.
    FUltimoStatus = TManipularServicos::StatusServico(FNomeServico);
    TManipularServicos::Esperar(1000);
    if (FUltimoStatus == TStatusServico::mParado && TServico::ProcessoServico(FNomeServico) == 0)
        return true;
    // No file is swapped under a service that did not stop.
    Falhar("[PararServico]: o serviço " + FNomeServico + " não parou, status atual: " +
           NomeStatusServico(FUltimoStatus) + (erro.empty() ? "" : " (" + erro + ")") + "; nenhum arquivo foi trocado");
    return false;
}

bool TAtualizadorAutomatico::ReiniciarServico()
{
    // Set before the attempt, so that GarantirServico does not repeat a restart that was already
    // tried, whatever its outcome.
    FReiniciado = true;
    TManipularServicos::Esperar(2000);
    // Judged by the last state PararServico read. An unknown state counts as stopped, so a start
    // is attempted rather than the service being left down.
    const bool parado = FUltimoStatus == TStatusServico::mErroDesconhecido ||
                        FUltimoStatus == TStatusServico::mNaoInstalado || FUltimoStatus == TStatusServico::mParado;
    // Nothing to start: the service was not running before, or it was never seen to stop. Either
    // way it counts as being as it was.
    if (FStatusInicial != TStatusServico::mExecutando || !parado)
        return FServicoComoAntes = true;
    std::string erro;
    (void)TManipularServicos::Servico(TAcao::mIniciar, FNomeServico, "", 0, true, &erro);
    // Success is judged by the state read afterwards, not by what the start request returned; its
    // error text only completes the message.
    const TStatusServico status = TManipularServicos::StatusServico(FNomeServico);
    if (status == TStatusServico::mExecutando)
        return FServicoComoAntes = true;
    Falhar("[ReiniciarServico]: o serviço " + FNomeServico + " não voltou a executar, status atual: " +
           NomeStatusServico(status) + (erro.empty() ? "" : " (" + erro + ")"));
    return FServicoComoAntes = false;
}

void TAtualizadorAutomatico::GarantirServico()
{
    // Covers runs that ended before reaching ReiniciarServico, for instance because no newer
    // version exists, while the record says the service should be running.
    if (FNomeServico.empty() || FReiniciado || !FRegistro.Executando)
        return;
    FStatusInicial = TStatusServico::mExecutando;
    FUltimoStatus = TManipularServicos::StatusServico(FNomeServico);
    if (FUltimoStatus != TStatusServico::mExecutando)
        (void)ReiniciarServico();
}

// The path must be the same for Recuperar and for the swap, or an interrupted swap would not be
// found by the next run.
std::string TAtualizadorAutomatico::Diario() const { return FPathTrabalho + kDiario; }

// Runs the steps in a fixed order: read the record, repair an interrupted swap, look for a
// version, download, extract, stop the service, swap, restart. The service is stopped only once
// the new files are extracted, so it is not down during the download. Returns true only if the new
// files were swapped in and kept.
bool TAtualizadorAutomatico::Atualizar()
{
    // The record first: whatever fails from here on, a service it names as running runs again.
    std::string erro;
    if (auto registro = TRegistroServicoAtualizacao::Ler(FPathTrabalho, erro)) {
        FRegistro = std::move(*registro);
        FComRegistro = true;
        // Another service's record keeps its backups, not its state.
        if (!orvek::platform::equalsIgnoringCase(FRegistro.Servico, FNomeServico))
            FRegistro.Executando = false;
    } else if (!erro.empty()) {
        Registrar("[Recuperar][Erro]: " + erro);
    }
    FRegistro.Servico = FNomeServico;
    // Marks where the names of earlier runs end in Backups. Every later resize to this count
    // removes the names added by this run alone.
    FBackupsHerdados = FRegistro.Backups.size();
    // A swap that a kill interrupted is put right before anything else.
    if (const std::string erro = TTrocaArquivos::Recuperar(Diario()); !erro.empty()) {
        Falhar("[Recuperar][Erro]: " + erro);
        return false;
    }
    auto falhar = [this](const std::string& pErro) { Falhar(pErro); };
    if (!Passo("[BuscarVersao]", [&] { return BuscarVersao(); }, falhar) ||
        !Passo("[BaixarArquivo]", [&] { return BaixarArquivo(); }, falhar))
        return false;
    if (!Passo("[Descompactar]", [&] { return Descompactar(); }, falhar))
        return false;
    if (!FNomeServico.empty() && !PararServico()) {
        (void)ReiniciarServico();   // should it have stopped after all
        return false;
    }
    bool substituido = false;
    std::optional<TSubstituicaoArquivos> troca;
    // Caught here instead of leaving the method, so that the restart below is still reached with
    // the service stopped.
    try {
        substituido = SubstituirArquivos(troca);
    } catch (const std::exception& e) {
        Falhar("[SubstituirArquivos][Erro]: " + std::string(e.what()));
        substituido = false;
    }
    // ReiniciarServico stands before substituido on purpose of order: it must be called after a
    // failed swap too, and && would skip it if the operands were exchanged.
    if (!FNomeServico.empty() && !ReiniciarServico() && substituido) {
        // The service ran before and does not run on the new files: the
        // old ones come back and it is started on them.
        substituido = false;
        // Once the old files are back this run's backups no longer exist under their names, so
        // they leave the record. If the undo fails they stay on it.
        if (troca->Desfazer()) {
            FRegistro.Backups.resize(FBackupsHerdados);
            Falhar("[ReiniciarServico]: os arquivos anteriores de " + FPathTrabalho + " foram restaurados");
        } else {
            Falhar("[ReiniciarServico][Erro]: " + troca->FErro);
        }
        // FUltimoStatus still holds the stopped state seen by PararServico, so the call after this
        // tries the start again, now on the old files.
        troca.reset();
        (void)ReiniciarServico();
    }
    if (substituido) {
        // Reached only when the service, if there is one, is as it was. Until then the swap can
        // still be undone.
        troca->Concluir();
        FTrocaMantida = true;
    }
    return substituido;
}

void TAtualizadorAutomatico::Encerrar()
{
    // What the run staged is never kept for a later one.
    if (orvek::platform::directoryExists(FPathTemp) && !TManipularArquivos::LimpaArvorePasta(0, FPathTemp))
        Registrar("[Encerrar]: não foi possível esvaziar " + FPathTemp);
    if (!FComRegistro)
        return;
    // The record stays while its service is not as it was, or while it names
    // backups of a swap that no later run has kept (an unfinished one).
    if (FServicoComoAntes && (FTrocaMantida || FRegistro.Backups.empty())) {
        if (const std::string erro = TRegistroServicoAtualizacao::Apagar(FPathTrabalho); !erro.empty())
            Registrar("[Encerrar]: o registro do serviço não pôde ser apagado: " + erro);
    } else if (const std::string erro = GravarRegistro(); !erro.empty()) {
        Registrar("[Encerrar]: o registro do serviço não pôde ser gravado: " + erro);
    }
}

// Brings back a service that an interrupted run left stopped, without updating anything. An object
// with empty names borrows the record's service and goes through GarantirServico. An empty pPasta
// means the program's own folder.
void TAtualizadorAutomatico::RetomarServico(const std::string& pPasta)
{
    try {
        TAtualizadorAutomatico a("", "", "", "");
        if (!pPasta.empty())
            a.FPathTrabalho = pPasta;
        std::string erro;
        const auto registro = TRegistroServicoAtualizacao::Ler(a.FPathTrabalho, erro);
        if (!erro.empty())
            Registrar("[RetomarServico][Erro]: " + erro);
        // The service name comes from a file here, so it passes the same checks as in NomesValidos
        // before it is used.
        if (!registro || !registro->Executando || !orvek::platform::ServiceRegistry::isValidName(registro->Servico) ||
            registro->Servico.front() == '-')
            return;
        a.FNomeServico = registro->Servico;
        a.FRegistro = *registro;
        a.FComRegistro = true;
        a.FBackupsHerdados = registro->Backups.size();
        a.GarantirServico();
        // A record that still lists backups is kept even with the service running, so that the
        // next update does not reuse those names.
        if (a.FServicoComoAntes && a.FRegistro.Backups.empty())
            (void)TRegistroServicoAtualizacao::Apagar(a.FPathTrabalho);
    } catch (const std::exception& e) {
        Registrar("[RetomarServico][Erro]: " + std::string(e.what()));
    }
}

bool TAtualizadorAutomatico::AtualizarVersao()
{
    FFalhou = false;
    bool substituido = false;
    try {
        // With invalid names the method returns before the clean-up below, as no step has run that
        // would need it.
        if (!NomesValidos())
            return false;
        substituido = Atualizar();
    } catch (const std::exception& e) {
        Falhar("[AtualizarVersao][Erro]: " + std::string(e.what()));
        substituido = false;
    }
    // Runs after a failed update as well, in a block of its own: an error here is logged and sets
    // FFalhou, but does not change whether the files count as replaced.
    try {
        GarantirServico();
        Encerrar();
    } catch (const std::exception& e) {
        Falhar("[Encerrar][Erro]: " + std::string(e.what()));
    }
    return substituido;
}
