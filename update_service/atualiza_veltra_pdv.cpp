// The point-of-sale and back-office product update: see atualiza_veltra_pdv.h.
#include "update_service/atualiza_veltra_pdv.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/manipular_arquivos.h"
#include "foundation/net.h"
#include "foundation/nome_arquivo_seguro.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/robo_log.h"
#include "foundation/veltra_util.h"
#include "foundation/verificador_assinatura.h"
#include "foundation/versionamento_sistema.h"
#include "platform/deploy_settings.h"
#include "platform/http_request.h"
#include "platform/stop_request.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"
#include "update_service/api/api_contratos.h"
#include "update_service/copia_por_troca.h"

using orvek::platform::DateTime;

namespace {

constexpr const char* kCrLf = "\r\n";

// The folder part of a Windows-form path, with its final backslash.
std::string PastaDe(const std::string& pArquivo)
{
    const size_t barra = pArquivo.find_last_of('\\');
    return barra == std::string::npos ? std::string() : pArquivo.substr(0, barra + 1);
}

// The package's file name: the part after the last separator of the download
// path, once every "/" is a "\".
std::string NomePacote(const std::string& pCaminho)
{
    std::string caminho = pCaminho;
    for (char& c : caminho)
        if (c == '/')
            c = '\\';
    const size_t barra = caminho.find_last_of('\\');
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// The unpack folder: work folder + the package name without its extension. A
// name without a stem or extension gets "_unzip" instead, so the folder is
// never the work folder itself nor the package file's own name.
std::string PastaUnzip(const std::string& pTrabalho, const std::string& pPacote)
{
    const size_t ponto = pPacote.find_last_of('.');
    if (ponto == std::string::npos || ponto == 0)
        return pTrabalho + pPacote + "_unzip\\";
    return pTrabalho + pPacote.substr(0, ponto) + "\\";
}

bool ChavePublicaDefinida()
{
    return orvek::platform::DeploySettings::optional("Seguranca", "ChavePublica").has_value();
}

// Removes the temporary package, its signature and the unpack folder on every
// way out of baixarAtualizar.
class TLimpezaPacote {
public:
    TLimpezaPacote(std::string pZip, std::string pPasta) : FZip(std::move(pZip)), FPasta(std::move(pPasta)) {}
    ~TLimpezaPacote()
    {
        (void)TManipularArquivos::ApagarArquivo(FZip, 1, 0);
        (void)TManipularArquivos::ApagarArquivo(FZip + ".sig", 1, 0);
        (void)TManipularArquivos::LimpaArvorePasta(0, FPasta);
    }
    TLimpezaPacote(const TLimpezaPacote&) = delete;
    TLimpezaPacote& operator=(const TLimpezaPacote&) = delete;

private:
    std::string FZip, FPasta;
};

} // namespace

TAtualizaVeltraPDV::TAtualizaVeltraPDV()
    : FRegistrarLog([](const std::string& pTexto) { TRoboLog::GerarLogErro(pTexto, TTipoLog::tmNormal); })
{
}

TAtualizaVeltraPDV::TAtualizaVeltraPDV(TRegistroLog pRegistrarLog) : FRegistrarLog(std::move(pRegistrarLog))
{
    if (!FRegistrarLog)
        FRegistrarLog = [](const std::string&) {};
}

std::string TAtualizaVeltraPDV::PastaTrabalho() { return TManipularArquivos::GetPastaTemp() + "Orvek_Update\\"; }

std::string TAtualizaVeltraPDV::ExeVeltraServidor()
{
    return TVeltraUtil::PastaServer(kPastaBaseVeltra, TAppEmUso::tmVeltra) + "ATUALIZA\\VELTRA.exe";
}

bool TAtualizaVeltraPDV::AtualizarPDV(const std::string& pCNPJ, const std::string& pPathAtualiza,
                                      std::string& pArquivo, std::string& pVersao, DateTime& pData)
{
    if (orvek::platform::trimmed(pCNPJ).empty())
        throw std::runtime_error("Informe o CNPJ para atualizar");
    if (pArquivo.empty())
        return false;
    pArquivo += "PROGRAMS\\PDV.exe";
    return Atualizar(pCNPJ, kProdutoPDV, pArquivo, pPathAtualiza, pVersao, pData);
}

bool TAtualizaVeltraPDV::AtualizarVeltra(const std::string& pCNPJ, std::string& pArquivo, std::string& pVersao,
                                         DateTime& pData)
{
    if (orvek::platform::trimmed(pCNPJ).empty())
        throw std::runtime_error("Informe o CNPJ para atualizar");
    pArquivo = ExeVeltraServidor();
    return Atualizar(pCNPJ, kProdutoVeltra, pArquivo, "", pVersao, pData);
}

bool TAtualizaVeltraPDV::LerVersaoVeltraServidor(std::string& pVersao, DateTime& pData)
{
    const std::string exe = ExeVeltraServidor();
    if (!orvek::platform::fileExists(exe))
        return false;
    return TVersionamentoSistema::RetornarVersaoDataExe(exe, pVersao, pData);
}

bool TAtualizaVeltraPDV::Atualizar(const std::string& pCNPJ, const std::string& pProduto, const std::string& pExe,
                                   const std::string& pCache, std::string& pVersao, DateTime& pData)
{
    // A swap of this product that a kill interrupted is finished or undone
    // before its executable is looked at: it may be missing until then.
    TCopiaPorTroca::Recuperar(TCopiaPorTroca::Diario(pProduto));
    if (!orvek::platform::fileExists(pExe))
        return false;
    (void)TVersionamentoSistema::RetornarVersaoDataExe(pExe, pVersao, pData);
    const std::string caminho = buscarVersaoAPI(pCNPJ, pProduto, pVersao, pData);
    if (orvek::platform::trimmed(caminho).empty())
        return false; // nothing newer to install
    FDiario = TCopiaPorTroca::Diario(pProduto);
    return baixarAtualizar(pExe, caminho, pCache);
}

std::string TAtualizaVeltraPDV::buscarVersaoAPI(const std::string& pCNPJ, const std::string& pProduto,
                                                const std::string& pVersao, DateTime pData)
{
    // A missing endpoint or account setting raises: the stage reports it.
    TApiCliente cliente = ApiAtualizacao::NovoCliente();
    std::string token;
    try {
        token = ApiAtualizacao::Autenticar(cliente);
    } catch (const EApiErro& e) {
        // Not an answer about versions: logged, so that it does not pass for
        // "up to date" cycle after cycle. The client hides the password.
        FRegistrarLog("[buscarVersaoAPI] Falha no login da API de atualização (" + pProduto + "): " + e.what());
        return "";
    }
    if (token.empty()) {
        FRegistrarLog("[buscarVersaoAPI] Login da API de atualização sem token (" + pProduto + ")");
        return "";
    }
    const auto versao = ApiAtualizacao::VersaoSistema(cliente)->Dados(pCNPJ, pProduto, pVersao, pData);
    // No object, or no download path in it: nothing to install.
    if (!versao || !versao->CaminhoFTP)
        return "";
    return *versao->CaminhoFTP;
}

bool TAtualizaVeltraPDV::baixarArquivo(const std::string& U, const std::string& T)
{
    std::string url = U;
    if (U.find(":/") == std::string::npos) {
        url = TOrvekUtil::ConfiguracaoObrigatoria("Download", "Url") + U;
    }
    return TNet::BaixarHTTP(url, T);
}

bool TAtualizaVeltraPDV::baixarAtualizar(const std::string& E, const std::string& U, const std::string& C)
{
    if (orvek::platform::trimmed(U).empty())
        throw std::runtime_error("[baixarAtualizar] Arquivo para baixar não informado");
    const std::string Z = NomePacote(U);
    if (!NomeArquivoSimples(Z))
        throw std::runtime_error("[baixarAtualizar] Nome de arquivo inválido no caminho de download: \"" +
                                 orvek::platform::redactedUrl(U) + "\"");
    const std::string trabalho = PastaTrabalho();
    if (!orvek::platform::directoryExists(trabalho) && !TManipularArquivos::CriarPasta(trabalho, 1))
        throw std::runtime_error("[baixarAtualizar] Não foi possível criar a pasta de trabalho: " + trabalho);
    const std::string TZ = trabalho + Z;
    const std::string P = PastaUnzip(trabalho, Z);
    const TLimpezaPacote limpeza(TZ, P);
    const bool assinada = ChavePublicaDefinida();

    // The package folder first (point of sale only).
    bool F = false;
    if (!C.empty() && orvek::platform::fileExists(C + Z)) {
        F = TManipularArquivos::CopiarArquivo(C + Z, TZ, TModoCopia::mDeleteForced);
        if (F && assinada) {
            (void)TManipularArquivos::ApagarArquivo(TZ + ".sig", 1, 0);
            if (orvek::platform::fileExists(C + Z + ".sig"))
                (void)TManipularArquivos::CopiarArquivo(C + Z + ".sig", TZ + ".sig", TModoCopia::mDeleteForced);
            const TResultadoAssinatura r = TVerificadorAssinatura::Verificar(TZ);
            if (!r.Aceito()) {
                FRegistrarLog("[baixarAtualizar] Pacote da pasta de pacotes recusado, baixando de novo: " + r.Mensagem);
                F = false;
            }
        }
    }
    // Downloads the package (and its signature, checked) into TZ; raises on failure.
    const auto baixar = [&]() {
        const std::string falha =
            "[baixarAtualizar] não foi possivel baixar/copiar o arquivo: " + orvek::platform::redactedUrl(U);
        bool baixado = false;
        try {
            baixado = baixarArquivo(U, TZ);
        } catch (const std::exception& e) {
            throw std::runtime_error(falha + kCrLf + e.what());
        }
        if (!baixado)
            throw std::runtime_error(falha);
        if (assinada) {
            try {
                (void)baixarArquivo(U + ".sig", TZ + ".sig");
            } catch (const std::exception& e) {
                throw std::runtime_error("[baixarAtualizar] Assinatura do pacote não encontrada: " +
                                         orvek::platform::redactedUrl(U) + ".sig" +
                                         kCrLf + e.what());
            }
            const TResultadoAssinatura r = TVerificadorAssinatura::Verificar(TZ);
            if (!r.Aceito())
                throw std::runtime_error("[baixarAtualizar] Assinatura do pacote recusada: " + r.Mensagem);
        }
    };
    if (!F)
        baixar();

    // The package's files are unpacked straight beside their targets and
    // swapped in through the journal: a failure puts the run back, a kill is
    // put right next time. Names are all checked before anything is touched.
    const std::string destino = PastaDe(E);
    const auto validar = [&](const std::string& pNome) {
        if (!NomeArquivoSimples(pNome))
            throw std::runtime_error("[baixarAtualizar] Nome de arquivo inválido no pacote " + Z + ": \"" + pNome +
                                     "\"");
    };
    std::size_t arquivos = 0;
    std::optional<TCopiaPorTroca::TFalha> falha;
    try {
        falha = TCopiaPorTroca::Descompactar(FDiario, TZ, destino, "atualização", validar, arquivos);
    } catch (const TCopiaPorTroca::EDescompactacao& e) {
        // An unpack that a stop of the service ended says nothing of the package.
        if (!F || orvek::platform::stopRequested())
            throw;
        // A cached package that does not unpack would stop this product on
        // every station for good: it goes, and the package is downloaded.
        FRegistrarLog("[baixarAtualizar] Pacote da pasta de pacotes não descompacta, baixando de novo: " + C + Z +
                      kCrLf + e.what());
        (void)TManipularArquivos::ApagarArquivo(C + Z, 1, 0);
        (void)TManipularArquivos::ApagarArquivo(C + Z + ".sig", 1, 0);
        (void)TManipularArquivos::ApagarArquivo(TZ, 1, 0);
        (void)TManipularArquivos::ApagarArquivo(TZ + ".sig", 1, 0);
        F = false;
        baixar();
        falha = TCopiaPorTroca::Descompactar(FDiario, TZ, destino, "atualização", validar, arquivos);
    }
    if (falha)
        throw std::runtime_error(falha->Mensagem);
    const bool R = arquivos > 0;

    // Refresh the package folder with the package just downloaded. The product
    // is installed by now: a failure here is logged, not raised, so that the
    // installation is still recorded.
    if (R && !F && !C.empty()) {
        try {
            (void)TManipularArquivos::LimpaArvorePasta(0, C);
            (void)TManipularArquivos::CopiarArquivo(TZ, C + Z, TModoCopia::mDefault);
            if (assinada)
                (void)TManipularArquivos::CopiarArquivo(TZ + ".sig", C + Z + ".sig", TModoCopia::mDefault);
        } catch (const std::exception& e) {
            FRegistrarLog("[baixarAtualizar] Pasta de pacotes não atualizada: " + C + kCrLf + e.what());
        }
    }
    return R;
}
