// TFrmAtualizadorAutomatico: see frm_atualizador_automatico.h.
#include "updater/frm_atualizador_automatico.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "foundation/api_cliente.h"
#include "foundation/api_versao_contratos.h"
#include "foundation/nome_arquivo_seguro.h"
#include "foundation/net.h"
#include "foundation/orvek_update_util.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/orvek_util_ini.h"
#include "foundation/orvek_util_sistema.h"
#include "foundation/versionamento_sistema.h"
#include "platform/deploy_settings.h"
#include "platform/text_case.h"
#include "platform/text_replace.h"
#include "platform/win_path.h"

namespace {

namespace fs = std::filesystem;

// Finds out from the version API whether another version exists and downloads its archive to a zip
// beside the program, showing progress in a window. ExisteAtualizacaoEUsuarioQuerAtualizar settles
// the system name and calls ObterConfiguracoesFTP, which stores the path and file name that
// EnderecoArquivo later joins into an address. BaixarAtualizacao therefore needs a query that
// returned true before it. During the transfer AoProgredir, AoTerminar and FormClose share
// FBaixado and FCancelado, which decide whether the download counts as complete.
bool TemEsquema(const std::string& pEndereco)
{
    const std::string inicio = orvek::platform::asciiLower(pEndereco.substr(0, 8));
    return inicio.rfind("http://", 0) == 0 || inicio.rfind("https://", 0) == 0;
}

// An empty setting counts as undefined; the answer decides whether BaixarAtualizacao also fetches
// the ".sig" file.
bool ChavePublicaDefinida()
{
    const auto chave = orvek::platform::DeploySettings::optional("Seguranca", "ChavePublica");
    return chave && !chave->empty();
}

} // namespace

TFrmAtualizadorAutomatico::TFrmAtualizadorAutomatico(IJanelaProgresso& pJanela, const std::string& pPrograma)
    : FJanela(pJanela)
{
    // A path that cannot be converted is used as it was given.
    const fs::path programa = orvek::platform::toNativePath(pPrograma).value_or(fs::path(pPrograma));
    sExtZip = ".zip";
    sArquivo = programa.stem().string();
    sCaminhoExe = programa.parent_path().string() + "/";
    // For a program "Orvek_Update.exe" this is its folder plus "/Orvek_Update.zip", since stem()
    // drops the extension.
    sNomeArquivoZip = sCaminhoExe + sArquivo + sExtZip;
}

bool TFrmAtualizadorAutomatico::ExisteAtualizacaoEUsuarioQuerAtualizar(const std::string& aNomeSistema,
                                                                       const std::string& aVersaoSistema, bool)
{
    try {
        if (!TOrvekUtil::ExisteInternet())
            return false;
        std::string nome = aNomeSistema;
        const long versao = TOrvekUpdateUtil::VersaoSemPontos(aVersaoSistema);
        if (versao < 3000 && (nome == "Quevrin" || nome == "Talmuse")) {
            std::string pasta = TOrvekUtil::LerStringIni("C:\\rez7\\Veltra\\Programs\\Servidor.ini", "Servidor", "Path", "");
            if (pasta.empty() || pasta.back() != '\\')
                pasta += "\\";
            if (TOrvekUtil::LerStringIni(pasta + "Base0001\\BD_DEF.dat", "GERAL", "Versao_Retaguarda", "") != "5.02e")
                nome += "6";
        }
        if (versao >= 3000)
            nome += "13";
        return ObterConfiguracoesFTP(nome, aVersaoSistema);
    } catch (const std::exception& e) {
        FErroConsulta = e.what();
        return false;
    } catch (...) {
        FErroConsulta = "erro desconhecido";
        return false;
    }
}

bool TFrmAtualizadorAutomatico::ObterConfiguracoesFTP(const std::string& aNomeSistema,
                                                      const std::string& aVersaoSistema)
{
    FErroConsulta.clear();
    try {
        // No log-in and no bearer token: the version query is open to the updater.
        TApiCliente cliente(TOrvekUtil::ConfiguracaoObrigatoria("ApiVersao", "Url"));
        const auto versoes = ApiVersao::VersaoSistema(cliente)->Versao(aNomeSistema, aVersaoSistema, "");
        if (versoes.empty())
            return false;
        const TAtualizacaoSistemas& ultima = versoes.back();
        // Listing the version that runs is no update: installing it would
        // restart into the same answer for ever. Compared by the four
        // numbers: a listed "3.0.0.2 " is the running 3.0.0.2.
        if (ultima.Versao && TVersionamentoSistema::MesmaVersao(*ultima.Versao, aVersaoSistema))
            return false;
        if (!ultima.nomeExe || !NomeArquivoSimples(*ultima.nomeExe) || !ultima.CaminhoFTP)
            return false;
        CaminhoArquivo = *ultima.CaminhoFTP;
        NomeExecutavelAPI = *ultima.nomeExe;
        VersaoAPI = ultima.Versao.value_or("");
        return true;
    } catch (const std::exception& e) {
        // Not "no update": the question could not be asked or answered.
        FErroConsulta = e.what();
        return false;
    } catch (...) {
        FErroConsulta = "erro desconhecido";
        return false;
    }
}

std::string TFrmAtualizadorAutomatico::EnderecoArquivo() const
{
    const std::string base = TOrvekUtil::BaseAreaDownload();
    std::string caminho = CaminhoArquivo;
    caminho = orvek::platform::replacedAll(caminho, "/orveksistemas1/Web/ftp/", base + "ftp/");
    if (!TemEsquema(caminho))
        caminho = base + caminho;
    return caminho + NomeExecutavelAPI;
}

bool TFrmAtualizadorAutomatico::BaixarAtualizacao()
{
    FErro.clear();
    try {
        std::error_code ec;
        fs::remove(sNomeArquivoZip, ec);
        fs::remove(sNomeArquivoZip + ".sig", ec);
        const std::string endereco = EnderecoArquivo();
        TNetOpcoes opcoes;
        opcoes.AgenteUsuario = kAgenteUsuario;
        opcoes.Cabecalhos = {std::string("Accept: ") + kAceita};
        opcoes.AoProgredir = [this](int64_t pTotal, int64_t pRecebido) { return AoProgredir(pTotal, pRecebido); };
        FBaixado = false;
        FUltimoPercentual = -1;
        TNet::BaixarHTTP(endereco, sNomeArquivoZip, opcoes);
        AoTerminar();
        if (FBaixado && ChavePublicaDefinida()) {
            TNetOpcoes assinatura = opcoes;
            assinatura.AoProgredir = [this](int64_t, int64_t) { return !FJanela.Cancelada(); };
            TNet::BaixarHTTP(endereco + ".sig", sNomeArquivoZip + ".sig", assinatura);
        }
        return FBaixado && fs::is_regular_file(sNomeArquivoZip, ec);
    } catch (const std::exception& e) {
        FErro = e.what();
    } catch (...) {
        FErro = "erro desconhecido";
    }
    FJanela.Mensagem("Não foi possível baixar a atualização: " + FErro);
    if (FCancelado)
        FErro.clear();   // asked for, not a fault
    return false;
}

bool TFrmAtualizadorAutomatico::AoProgredir(int64_t pTotal, int64_t pRecebido)
{
    // Turns the window's cancel into FCancelado by the same route as closing the form.
    if (FJanela.Cancelada())
        FormClose();
    if (FCancelado)
        return false;
    FMaximo = pTotal > 0 ? pTotal : 0;
    FJanela.DefinirProgresso(pRecebido, FMaximo);
    FJanela.DefinirStatus(TextoProgresso(pRecebido, FMaximo));
    return true;
}

void TFrmAtualizadorAutomatico::AoTerminar()
{
    if (!FCancelado)
        FBaixado = true;
    // FMaximo comes from the last progress call; for an unknown size it is 0 and the window gets 0
    // of 0.
    FJanela.DefinirProgresso(FMaximo, FMaximo);
    FJanela.DefinirStatus("Atualização Recebida: 100%");
}

void TFrmAtualizadorAutomatico::FormShow() { FJanela.Mostrar(kTitulo); }

void TFrmAtualizadorAutomatico::FormClose()
{
    // Closing after a complete download is not a cancel.
    if (!FBaixado)
        FCancelado = true;
}

std::string TFrmAtualizadorAutomatico::TextoProgresso(int64_t pRecebido, int64_t pTotal)
{
    int64_t percentual = 0;
    // The test on pTotal prevents a division by zero. 999 of 1000 gives 99900 / 1000 = 99, and
    // more bytes than announced give 100.
    if (pTotal > 0 && pRecebido > 0)
        percentual = pRecebido >= pTotal ? 100 : pRecebido * 100 / pTotal;
    return "Recebendo nova atualização " + std::to_string(percentual) + "% | Baixado " + FormatarMB(pRecebido);
}

// Adding 524288, half of the divisor, rounds to the nearest thousandth: 999 bytes give (999000 +
// 524288) / 1048576 = 1, shown as "0,001 KBs". A negative count is treated as 0.
std::string TFrmAtualizadorAutomatico::FormatarMB(int64_t pBytes)
{
    // Whole thousandths, rounded, so neither the process locale (a window
    // program sets it from the environment) nor floating point shows through.
    const int64_t milesimos = (std::max<int64_t>(pBytes, 0) * 1000 + 524288) / 1048576;
    // Adding 1000 and cutting the first digit keeps leading zeros: 1 becomes "1001", then "001".
    const std::string fracao = std::to_string(1000 + milesimos % 1000).substr(1);
    return std::to_string(milesimos / 1000) + "," + fracao + " KBs";
}
