// The real service program's stage collaborator: see ciclo_atualizacao_kit.h.
//
// Wired in this build: the log entry (written to the log tree by
// GravarLogCiclo; no mail). Not wired yet, each waiting for its module: the
// updater hand-over, the data module (connection, stamps, cadsys, installation
// rows), the product updates, the station report and the packages.
#include "update_service/ciclo_atualizacao_kit.h"

#include <stdexcept>

#include "update_service/log_ciclo_arquivo.h"

namespace {

[[noreturn]] void NaoLigada(const char* pEtapa)
{
    // Unreachable while Conectar reports no connection; kept as a guard.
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
    (void)pServidorIni;
    return {};
}

std::string TCicloAtualizacaoKit::Conectar() { return kSemModuloDados; }

std::vector<std::string> TCicloAtualizacaoKit::ParametrosConexao() { return {}; }

void TCicloAtualizacaoKit::GravarEstacaoBD(orvek::platform::DateTime, orvek::platform::DateTime pDtFin)
{
    // The end stamp after a failed connection has no table to write to: the
    // same failure the data module raises without a connection.
    (void)pDtFin;
    throw std::runtime_error("GravarEstacaoBD: sem conexão com o banco de dados");
}

std::string TCicloAtualizacaoKit::BuscarCNPJPrincipal() { NaoLigada("Buscar CNPJ Princial"); }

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

std::vector<std::string> TCicloAtualizacaoKit::AtualizaPacotes() { NaoLigada("Atualiza Pacotes"); }

void TCicloAtualizacaoKit::Desconectar()
{
    // No connection was ever opened.
}
