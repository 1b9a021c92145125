// The real service program's stage collaborator: see ciclo_atualizacao_kit.h.
//
// Wired in this build: the data module (configuration, connection with table
// creation, connection parameters, cadsys, disconnect) and the log entry
// (written to the log tree by GravarLogCiclo; no mail). Not wired yet, each
// waiting for its module: the updater hand-over, the station stamps and the
// installation rows (they need the machine identity), the product updates, the
// back-office server folder and executable versions, the station report and
// the packages.
#include "update_service/ciclo_atualizacao_kit.h"

#include <stdexcept>

#include "update_service/log_ciclo_arquivo.h"
#include "update_service/texto_ciclo.h"

namespace {

[[noreturn]] void NaoLigada(const char* pEtapa)
{
    throw std::logic_error(std::string(pEtapa) + ": etapa não disponível nesta versão do serviço");
}

} // namespace

TCicloAtualizacaoKit::TCicloAtualizacaoKit() = default;

void TCicloAtualizacaoKit::GerarLogErro(const std::string& pMsg, bool pEnviarEmail)
{
    (void)pEnviarEmail; // the log mail comes with the application log
    (void)GravarLogCiclo(pMsg, orvek::platform::nowDateTime());
}

void TCicloAtualizacaoKit::DefinirExtraTextoLogEmail(const std::string& pTexto) { FExtraTextoLogEmail = pTexto; }

void TCicloAtualizacaoKit::AtualizarVersaoAPP()
{
    // Not wired: without the version-check client no newer kit is ever known,
    // so nothing is handed over.
}

TConfiguracaoDM TCicloAtualizacaoKit::ConfigurarDM(const std::string& pServidorIni)
{
    FDMDados.FServidorIni = pServidorIni;
    return {&FDMDados.FDConx, FDMDados.FSqlAtualizacao, FDMDados.FSqlPacote};
}

std::string TCicloAtualizacaoKit::Conectar() { return FDMDados.Conectar(); }

std::vector<std::string> TCicloAtualizacaoKit::ParametrosConexao()
{
    std::vector<std::string> linhas;
    TextoCiclo::DefinirTexto(linhas, FDMDados.ParametrosSemSenha());
    return linhas;
}

void TCicloAtualizacaoKit::GravarEstacaoBD(orvek::platform::DateTime pDtIni, orvek::platform::DateTime pDtFin)
{
    // Without the machine identity every station would stamp one row with an
    // empty disk serial.
    (void)pDtIni;
    (void)pDtFin;
    NaoLigada("GravarEstacaoBD (identidade da estação)");
}

std::string TCicloAtualizacaoKit::BuscarCNPJPrincipal() { return FDMDados.LerCNPJPrincipal(); }

bool TCicloAtualizacaoKit::AtualizarPDV(const std::string&, const std::string&, std::string&, std::string&,
                                        orvek::platform::DateTime&)
{
    NaoLigada("Atualiza PDV");
}

bool TCicloAtualizacaoKit::AtualizarVeltra(const std::string&, std::string&, std::string&,
                                           orvek::platform::DateTime&)
{
    NaoLigada("Atualiza Veltra");
}

std::string TCicloAtualizacaoKit::PastaServerVeltra() { NaoLigada("Atualiza Veltra"); }

void TCicloAtualizacaoKit::RetornarVersaoDataExe(const std::string&, std::string&, orvek::platform::DateTime&)
{
    NaoLigada("Atualiza Veltra");
}

std::string TCicloAtualizacaoKit::GravarAtualizacaoBD(const TDadosAtualizacao&) { NaoLigada("GravarAtualizacaoBD"); }

void TCicloAtualizacaoKit::EnviarEstacao(const TDadosEnvioEstacao&) { NaoLigada("Enviar Estação"); }

std::vector<std::string> TCicloAtualizacaoKit::AtualizaPacotes()
{
    // Reported as the package stage's own error, not as an escaping one.
    return {"Atualiza Pacotes: etapa não disponível nesta versão do serviço"};
}

void TCicloAtualizacaoKit::Desconectar() { FDMDados.Desconectar(); }
