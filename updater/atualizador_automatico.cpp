// The update of a named service: see atualizador_automatico.h.
#include "updater/atualizador_automatico.h"

#include <exception>
#include <filesystem>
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

void Registrar(const std::string& pMensagem) { TRoboLog::GerarLogErro(std::string(kTag) + pMensagem, TTipoLog::tmEnvioEmail); }

// The running program's folder with its trailing separator.
std::string PastaDoPrograma()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "";
    const std::string pasta = orvek::platform::toWindowsPath(exe.parent_path());
    return pasta + (pasta.rfind('/', 0) == 0 ? "/" : "\\");
}

std::string Extensao(const std::string& pNome)
{
    const size_t ponto = pNome.rfind('.');
    return ponto == std::string::npos ? "" : orvek::platform::asciiLower(pNome.substr(ponto));
}

} // namespace

TAtualizadorAutomatico::TAtualizadorAutomatico(std::string NomeSistema, std::string VersaoApp,
                                               std::string NomeServico, std::string ExeServico)
    : FNomeSistema(std::move(NomeSistema)), FVersaoApp(std::move(VersaoApp)),
      FNomeServico(std::move(NomeServico)), FExeServico(std::move(ExeServico)), FPathTrabalho(PastaDoPrograma())
{
    const char separador = FPathTrabalho.rfind('/', 0) == 0 ? '/' : '\\';
    FPathTemp = FPathTrabalho + "temp_api" + separador;
}

bool TAtualizadorAutomatico::NomesValidos()
{
    if (FNomeServico.empty())
        return true;
    if (!orvek::platform::ServiceRegistry::isValidName(FNomeServico) || FNomeServico.front() == '-') {
        Registrar("[Servico]: nome de serviço inválido, nada foi executado: \"" + FNomeServico + "\"");
        return false;
    }
    if (!NomeArquivoSimples(FExeServico)) {
        Registrar("[Servico]: nome de executável inválido, nada foi executado: \"" + FExeServico + "\"");
        return false;
    }
    return true;
}

bool TAtualizadorAutomatico::BuscarVersao()
{
    FAtualizacaoSistemas = TServiceVersaoSistema::BuscarVersaoSistema(FNomeSistema, FVersaoApp);
    return FAtualizacaoSistemas.has_value();
}

std::string TAtualizadorAutomatico::ArquivoBaixado() const { return FPathTemp + *FAtualizacaoSistemas->nomeExe; }

bool TAtualizadorAutomatico::BaixarArquivo()
{
    if (!FAtualizacaoSistemas->nomeExe || !FAtualizacaoSistemas->CaminhoFTP)
        throw std::runtime_error("a versão publicada não traz nomeExe ou CaminhoFTP");
    const std::string& nome = *FAtualizacaoSistemas->nomeExe;
    if (!NomeArquivoSimples(nome)) {
        Registrar("[BaixarArquivo]: nomeExe inválido, nada foi baixado: \"" + nome + "\"");
        return false;
    }
    // Leftovers of an earlier run must never be swapped in with this one.
    if (orvek::platform::directoryExists(FPathTemp) && !TManipularArquivos::LimpaArvorePasta(0, FPathTemp)) {
        Registrar("[BaixarArquivo]: não foi possível esvaziar " + FPathTemp);
        return false;
    }
    const auto pasta = orvek::platform::toNativePath(FPathTemp);
    if (!pasta)
        throw std::runtime_error("pasta inválida: " + FPathTemp);
    if (const auto criada = orvek::platform::fileOperations().createDirectories(*pasta); !criada.ok())
        throw std::runtime_error(criada.message());

    const std::string endereco =
        orvek::platform::replacedAll(*FAtualizacaoSistemas->CaminhoFTP + nome, "/orveksistemas1/Web/", TOrvekUtil::BaseAreaDownload());
    const std::string destino = ArquivoBaixado();
    (void)TNet::BaixarHTTP(endereco, destino);

    if (orvek::platform::DeploySettings::optional("Seguranca", "ChavePublica")) {
        const std::string assinatura = destino + ".sig";
        try {
            (void)TNet::BaixarHTTP(endereco + ".sig", assinatura);
        } catch (const std::exception& e) {
            Registrar("[BaixarArquivo]: assinatura de " + endereco + " não obtida: " + e.what());
            return false;
        }
        const TResultadoAssinatura resultado = TVerificadorAssinatura::Verificar(destino);
        // The signature is no file of the kit: it must not be swapped in.
        (void)TManipularArquivos::ApagarArquivo(assinatura, 10, 100);
        if (!resultado.Aceito()) {
            Registrar("[BaixarArquivo]: " + resultado.Mensagem);
            return false;
        }
    }
    return true;
}

bool TAtualizadorAutomatico::Descompactar() { return TManipularArquivos::DesCompactarAll(ArquivoBaixado(), FPathTemp); }

std::optional<std::vector<std::string>> TAtualizadorAutomatico::ListarArquivos()
{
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

std::string TAtualizadorAutomatico::NomeBackupLivre(const std::string& pBase, const std::vector<std::string>& pTomados)
{
    auto livre = [&](const std::string& pNome) {
        for (const std::string& t : pTomados)
            if (orvek::platform::equalsIgnoringCase(t, pNome))
                return false;
        return !orvek::platform::pathExists(pNome);
    };
    const std::string carimbado = TManipularArquivos::NomeArquivoOldCarimbado(pBase);
    if (livre(carimbado))
        return carimbado;
    const std::string semOld = carimbado.substr(0, carimbado.size() - 4);
    for (int n = 1;; ++n)
        if (const std::string nome = semOld + "-" + std::to_string(n) + ".old"; livre(nome))
            return nome;
}

std::vector<TItemSubstituicao> TAtualizadorAutomatico::PlanejarItens(const std::vector<std::string>& pNomes)
{
    std::vector<TItemSubstituicao> itens;
    std::vector<std::string> tomados; // backup names this run uses: never deleted or overwritten by it
    for (const std::string& nome : pNomes) {
        if (Extensao(nome) == ".zip") {
            (void)TManipularArquivos::ApagarArquivo(FPathTemp + nome, 10, 100);
            continue;
        }
        TItemSubstituicao item;
        item.Novo = FPathTemp + nome;
        item.Destino = FPathTrabalho + nome;
        item.Backup = TManipularArquivos::NomeArquivoOld(item.Destino);
        if (orvek::platform::fileExists(item.Destino)) {
            bool tomado = false;
            for (const std::string& t : tomados)
                tomado = tomado || orvek::platform::equalsIgnoringCase(t, item.Backup);
            if (tomado)
                item.Backup = NomeBackupLivre(item.Destino, tomados);
            tomados.push_back(item.Backup);
            if (orvek::platform::pathExists(item.Backup)) {
                item.BackupAntigo = NomeBackupLivre(item.Backup, tomados);
                tomados.push_back(item.BackupAntigo);
            }
        }
        itens.push_back(std::move(item));
    }
    return itens;
}

bool TAtualizadorAutomatico::SubstituirArquivos(std::optional<TSubstituicaoArquivos>& pTroca)
{
    const auto nomes = ListarArquivos();
    if (!nomes)
        return false;
    pTroca.emplace(PlanejarItens(*nomes), Diario());
    if (pTroca->Executar())
        return true;
    Registrar("[SubstituirArquivos][Erro]: " + pTroca->FErro +
              (pTroca->FRestaurado ? "; os arquivos de " + FPathTrabalho + " foram restaurados"
                                   : "; nem todos os arquivos de " + FPathTrabalho + " puderam ser restaurados"));
    pTroca.reset();
    return false;
}

bool TAtualizadorAutomatico::PararServico()
{
    FStatusInicial = TManipularServicos::StatusServico(FNomeServico);
    FUltimoStatus = FStatusInicial;
    if (FStatusInicial != TStatusServico::mExecutando)
        return true;
    std::string erro;
    (void)TManipularServicos::Servico(TAcao::mParar, FNomeServico, "", 0, true, &erro);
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
    FUltimoStatus = TManipularServicos::StatusServico(FNomeServico);
    TManipularServicos::Esperar(1000);
    if (FUltimoStatus == TStatusServico::mParado && TServico::ProcessoServico(FNomeServico) == 0)
        return true;
    // No file is swapped under a service that did not stop.
    Registrar("[PararServico]: o serviço " + FNomeServico + " não parou, status atual: " +
              NomeStatusServico(FUltimoStatus) + (erro.empty() ? "" : " (" + erro + ")") +
              "; nenhum arquivo foi trocado");
    return false;
}

bool TAtualizadorAutomatico::ReiniciarServico()
{
    TManipularServicos::Esperar(2000);
    const bool parado = FUltimoStatus == TStatusServico::mErroDesconhecido ||
                        FUltimoStatus == TStatusServico::mNaoInstalado || FUltimoStatus == TStatusServico::mParado;
    if (FStatusInicial != TStatusServico::mExecutando || !parado)
        return true;
    std::string erro;
    (void)TManipularServicos::Servico(TAcao::mIniciar, FNomeServico, "", 0, true, &erro);
    const TStatusServico status = TManipularServicos::StatusServico(FNomeServico);
    if (status == TStatusServico::mExecutando)
        return true;
    Registrar("[ReiniciarServico]: o serviço " + FNomeServico + " não voltou a executar, status atual: " +
              NomeStatusServico(status) + (erro.empty() ? "" : " (" + erro + ")"));
    return false;
}

std::string TAtualizadorAutomatico::Diario() const { return FPathTrabalho + kDiario; }

bool TAtualizadorAutomatico::AtualizarVersao()
{
    bool substituido = false;
    std::optional<TSubstituicaoArquivos> troca;
    try {
        if (!NomesValidos())
            return false;
        // A swap that a kill interrupted is put right before anything else.
        if (const std::string erro = TTrocaArquivos::Recuperar(Diario()); !erro.empty()) {
            Registrar("[Recuperar][Erro]: " + erro);
            return false;
        }
        if (!BuscarVersao() || !BaixarArquivo() || !Descompactar())
            return false;
        if (!FNomeServico.empty() && !PararServico()) {
            (void)ReiniciarServico();   // should it have stopped after all
            return false;
        }
        try {
            substituido = SubstituirArquivos(troca);
        } catch (const std::exception& e) {
            Registrar("[SubstituirArquivos][Erro]: " + std::string(e.what()));
            substituido = false;
        }
        if (!FNomeServico.empty() && !ReiniciarServico() && substituido) {
            // The service ran before and does not run on the new files: the
            // old ones come back and it is started on them.
            substituido = false;
            if (troca->Desfazer())
                Registrar("[ReiniciarServico]: os arquivos anteriores de " + FPathTrabalho + " foram restaurados");
            else
                Registrar("[ReiniciarServico][Erro]: " + troca->FErro);
            troca.reset();
            (void)ReiniciarServico();
        }
        if (substituido)
            troca->Concluir();
    } catch (const std::exception&) {
        return false;
    }
    return substituido;
}
