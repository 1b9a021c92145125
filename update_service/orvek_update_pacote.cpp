// Package synchronisation (API, table, shared folder): see orvek_update_pacote.h.
#include "update_service/orvek_update_pacote.h"
#include "update_service/copia_por_troca.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "foundation/manipular_arquivos.h"
#include "foundation/maquina_util.h"
#include "foundation/net.h"
#include "foundation/nome_arquivo_seguro.h"
#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/orvek_util_ini.h"
#include "foundation/verificador_assinatura.h"
#include "foundation/versionamento_sistema.h"
#include "platform/ini_file.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"
#include "update_service/api/api_contratos.h"
#include "update_service/orvek_update_pacote_apoio.h"

namespace {

// Brings the package table and the shared folder into line with the list the API sends, then goes
// on to installation. For an active package the table row, the shared ZIP, its version file and
// its signature are weighed against the sent data, and a download runs only when one of them falls
// short. The row is written after the files, so it does not announce a package that failed to
// arrive. Refusals and download failures are collected in FMsqErro and the next package follows,
// while log-in, list and database errors leave as exceptions.
constexpr const char* kPastaPDVPadrao = "C:\\SISTEMAS\\PDVORVEK\\";

} // namespace

using namespace OrvekUpdatePacoteApoio;

TOrvek_UpdatePacote::TOrvek_UpdatePacote() = default;
TOrvek_UpdatePacote::~TOrvek_UpdatePacote() = default;

std::vector<std::string> TOrvek_UpdatePacote::ExecutarEtapa()
{
    TOrvek_UpdatePacote pacotes;
    pacotes.AtualizaPacotes();
    // MsqErro() returns a reference into the local object; returning by value copies the lines
    // before that object is destroyed.
    return pacotes.MsqErro();
}

void TOrvek_UpdatePacote::AtualizaPacotes()
{
    // An installation that a kill interrupted is finished or undone first.
    TCopiaPorTroca::Recuperar(DiarioTroca());
    if (TOrvek_UpdateConfig::GetInstance().Origem() == 0)
        AtualizaPacotesAPI();
    AtualizaPacotesLocal();
}

// ---------------------------------------------------------------- helpers

std::string TOrvek_UpdatePacote::AjustaCaminho(const std::string& pCaminho)
{
    std::string c = orvek::platform::asciiUpper(pCaminho);
    const std::string pdv = orvek::platform::asciiUpper(TOrvek_UpdateConfig::GetInstance().PathPDV());
    // A path already under PathPDV must not be replaced again: with PathPDV
    // "C:\SISTEMAS\PDVORVEK\LOJA\", a path inside it also contains the default folder and would
    // end up with "LOJA\LOJA\".
    if (pdv.empty() || c.find(pdv) != std::string::npos)
        return c;
    const std::string padrao = kPastaPDVPadrao;
    // The search resumes after the inserted text. If PathPDV itself contains the default folder,
    // searching from pos again would find it each time and never end.
    for (size_t pos = c.find(padrao); pos != std::string::npos; pos = c.find(padrao, pos + pdv.size()))
        c.replace(pos, padrao.size(), pdv);
    return c;
}

std::int32_t TOrvek_UpdatePacote::LerVersaoIni(const std::string& pArquivo, const TPacote&, std::int32_t pPadrao)
{
    return TOrvekUtil::LerIntegerIni(pArquivo, "Pacote", "Versao", pPadrao);
}

void TOrvek_UpdatePacote::GravarVersaoIni(const std::string& pArquivo, const TPacote& P)
{
    const size_t barra = pArquivo.find_last_of('\\');
    // The result of CriarPasta is ignored because a folder that could not be made shows up in the
    // checked write below.
    if (barra != std::string::npos && !orvek::platform::directoryExists(pArquivo.substr(0, barra + 1)))
        (void)TManipularArquivos::CriarPasta(pArquivo.substr(0, barra + 1), 1);
    const orvek::platform::Status gravado =
        orvek::platform::iniWriteString(Nativo(pArquivo), "Pacote", "Versao", std::to_string(P.versao));
    if (!gravado)
        throw std::runtime_error("Não foi possível gravar a versão do pacote em " + pArquivo + ": " +
                                 gravado.message());
}

std::string TOrvek_UpdatePacote::ArquivoIniPacote(const TPacote& P)
{
    // Only the file name loses its blanks, not the folder: "Loja A" gives "Loja A\Loja_A.ini".
    std::string nome = P.descricao;
    for (char& c : nome)
        if (c == ' ')
            c = '_';
    return TOrvek_UpdateConfig::GetInstance().PastaAtualiza() + P.descricao + "\\" + nome + ".ini";
}

std::string TOrvek_UpdatePacote::NomeArquivoURL(const std::string& pUrl)
{
    const size_t barra = pUrl.find_last_of('/');
    return barra == std::string::npos ? pUrl : pUrl.substr(barra + 1);
}

std::string TOrvek_UpdatePacote::PastaTemp()
{
    const std::string pasta = TManipularArquivos::GetPastaTemp() + "Orvek_Update\\";
    if (!orvek::platform::directoryExists(pasta))
        (void)TManipularArquivos::CriarPasta(pasta, 1);
    return pasta;
}

std::string TOrvek_UpdatePacote::OcultarCredenciais(const std::string& pTexto)
{
    std::string s = pTexto;
    for (size_t pos = s.find("://"); pos != std::string::npos; pos = s.find("://", pos + 3)) {
        const size_t inicio = pos + 3;
        const size_t fim = s.find_first_of("/?# \t\r\n\"'", inicio);
        const size_t arroba = s.rfind('@', fim == std::string::npos ? std::string::npos : fim - 1);
        if (arroba != std::string::npos && arroba >= inicio && (fim == std::string::npos || arroba < fim))
            s.replace(inicio, arroba - inicio, "***");
    }
    return s;
}

std::int32_t TOrvek_UpdatePacote::VersaoInstalada(const TPacote& P)
{
    // The fallback when no version can be read. With criar false it equals the package's own
    // version, so a missing file does not make the package look outdated; with criar true, 0 does.
    const std::int32_t D = P.criar ? 0 : P.versao;
    const std::string V = P.caminho + P.arq_versao;
    if (!orvek::platform::fileExists(V))
        return D;
    if (TerminaEmIni(V))
        return LerVersaoIni(V, P, D);
    std::string digitos;
    for (const char c : TVersionamentoSistema::VersaoEXE(V))
        if (c != '.')
            digitos += c;
    std::int32_t versao = 0;
    const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), versao);
    if (digitos.empty() || erro != std::errc() || fim != digitos.data() + digitos.size())
        return D;
    return versao;
}

bool TOrvek_UpdatePacote::AssinaturaAceita(const std::string& F, std::string* pMensagem)
{
    if (!ChavePublicaDefinida())
        return true;
    const TResultadoAssinatura r = TVerificadorAssinatura::Verificar(F);
    if (pMensagem)
        *pMensagem = r.Mensagem;
    return r.Aceito();
}

// ---------------------------------------------------------------- synchronisation

std::vector<TVersao_Pacote> TOrvek_UpdatePacote::BuscaPacotesAPI()
{
    TApiCliente cliente = ApiAtualizacao::NovoCliente();
    // Sets the bearer header for every later request when a token came.
    const std::string token = ApiAtualizacao::Autenticar(cliente);
    if (token.empty())
        throw std::runtime_error("Não foi possivel buscar o token do servidor remoto");
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    return ApiAtualizacao::VersaoSistema(cliente)->Pacotes(config.CNPJ(), TMaquinaUtil::Dados().SerialHD);
}

void TOrvek_UpdatePacote::AtualizaPacotesAPI()
{
    // A refused package only adds error lines and the loop goes on; an exception ends it with the
    // remaining packages untouched.
    for (const TPacote& P : BuscaPacotesAPI())
        AtualizaPacoteBD(P);
}

bool TOrvek_UpdatePacote::BaixarPacote(const std::string& U, const std::string& T)
{
    try {
        std::string url = U;
        // A text without ":/" is relative: "loja/app.zip" is fetched from the configured Url +
        // "OrvekUpdate/Pacotes/loja/app.zip". Nothing is put between them, so Url has to end in
        // "/".
        if (U.find(":/") == std::string::npos) {
            url = TOrvekUtil::ConfiguracaoObrigatoria("Download", "Url") + "OrvekUpdate/Pacotes/" + U;
        }
        return TNet::BaixarHTTP(url, T);
    } catch (const std::exception& e) {
        FMsqErro.push_back(OcultarCredenciais(std::string(e.what()) + " (" + U + ")"));
        return false;
    }
}

bool TOrvek_UpdatePacote::BaixarParaPastaCompartilhada(const TPacote& P, const std::string& F)
{
    const std::string T = PastaTemp() + NomeArquivoURL(P.url);
    // Declared before the download, so each return below also removes a partial ZIP or signature.
    // The empty second argument means there is no unpack folder to clear.
    const TLimpezaTemp limpeza(T, "");
    if (!BaixarPacote(P.url, T)) {
        FMsqErro.push_back(OcultarCredenciais("[AtualizaPacoteBD] não foi possivel baixar pacote: " + P.url));
        return false;
    }
    const bool assinada = ChavePublicaDefinida();
    if (assinada) {
        std::string motivo;
        if (!BaixarPacote(P.url + ".sig", T + ".sig")) {
            FMsqErro.push_back(
                OcultarCredenciais("[AtualizaPacoteBD] Assinatura do pacote não encontrada: " + P.url + ".sig"));
            return false;
        }
        // Checked on the work copy, so a refused ZIP does not replace the one in the shared
        // folder.
        if (!AssinaturaAceita(T, &motivo)) {
            FMsqErro.push_back("[AtualizaPacoteBD] Assinatura do pacote recusada (" + P.descricao + "): " + motivo);
            return false;
        }
    }
    // The ZIP first, then its signature, then the version file: a station that
    // reads the folder in between sees an older version file and nothing newer.
    std::string copiando = T, para = F;
    try {
        // A false result is turned into an exception so that both ways of failing reach the same
        // catch.
        if (!TManipularArquivos::CopiarArquivo(T, F, TModoCopia::mDeleteForced))
            throw std::runtime_error("CopiarArquivo: falso");
        if (assinada) {
            copiando = T + ".sig";
            para = F + ".sig";
            (void)TManipularArquivos::CopiarArquivo(copiando, para, TModoCopia::mDeleteForced);
        }
        para = ArquivoIniPacote(P);
        GravarVersaoIni(para, P);
    } catch (const std::exception& e) {
        FMsqErro.push_back("[AtualizaPacoteBD] Não possível mover o arquivo: " + copiando + " para: " + para);
        FMsqErro.push_back(e.what());
        return false;
    }
    return true;
}

void TOrvek_UpdatePacote::AtualizaPacoteBD(const TPacote& P)
{
    const std::optional<TPacote> R = BuscaPacoteBD(P);
    if (!P.ativo) {
        // Recorded as inactive once; files of a package are never removed.
        if (!R || R->ativo)
            GravaPacoteBD(P);
        return;
    }
    const std::string zip = NomeArquivoURL(P.url);
    const std::string invalidos = NomesInvalidos(P, zip);
    if (!invalidos.empty()) {
        FMsqErro.push_back("[AtualizaPacoteBD] Pacote " + std::to_string(P.id) +
                           " recusado, nome inválido: " + invalidos);
        return;
    }
    const std::string F = TOrvek_UpdateConfig::GetInstance().PastaAtualiza() + P.descricao + "\\" + zip;
    const std::int32_t I = LerVersaoIni(ArquivoIniPacote(P), P, 0);
    // R is tested before it is dereferenced, and the signature comes last, once the ZIP is known
    // to exist. With version 12 sent and recorded but 11 in the version file, as after an
    // interrupted copy, the package is downloaded again.
    if (R && R->versao >= P.versao && orvek::platform::fileExists(F) && I >= P.versao && AssinaturaAceita(F)) {
        if (P.ativo != R->ativo || P.nr_arquivo != R->nr_arquivo || P.arq_versao != R->arq_versao ||
            P.arq_executar != R->arq_executar || P.criar != R->criar)
            GravaPacoteBD(P);
        return;
    }
    // On failure the row keeps its old content, so the next run finds the package outstanding and
    // tries again.
    if (BaixarParaPastaCompartilhada(P, F))
        GravaPacoteBD(P);
}
