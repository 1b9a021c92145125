// TCicloAtualizacaoKit: the stage collaborator of the real service program,
// wired to the modules of the kit that this build contains. A stage whose
// module is not part of the build is not wired: it never pretends success (the
// connection reports itself unavailable, so the cycle counts it as a failed
// connection and mails the report; the work stages after it never run).
#pragma once

#include <string>
#include <vector>

#include "update_service/ciclo_atualizacao.h"

class TCicloAtualizacaoKit : public ICicloAtualizacao {
public:
    // The text Conectar returns while the data module is not wired.
    static constexpr const char* kSemModuloDados =
        "Módulo de dados (TDMDados) não disponível nesta versão do serviço: sem conexão com o banco de dados";

    TCicloAtualizacaoKit();

    void GerarLogErro(const std::string& pMsg, bool pEnviarEmail) override;
    void DefinirExtraTextoLogEmail(const std::string& pTexto) override;
    void AtualizarVersaoAPP() override;
    TConfiguracaoDM ConfigurarDM(const std::string& pServidorIni) override;
    std::string Conectar() override;
    std::vector<std::string> ParametrosConexao() override;
    void GravarEstacaoBD(orvek::platform::DateTime pDtIni, orvek::platform::DateTime pDtFin) override;
    std::string BuscarCNPJPrincipal() override;
    bool AtualizarPDV(const std::string& pCNPJ, const std::string& pPastaPacote, std::string& pExe,
                      std::string& pVersao, orvek::platform::DateTime& pData) override;
    bool AtualizarVeltra(const std::string& pCNPJ, std::string& pExe, std::string& pVersao,
                         orvek::platform::DateTime& pData) override;
    std::string PastaServerVeltra() override;
    void RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao,
                               orvek::platform::DateTime& pData) override;
    std::string GravarAtualizacaoBD(const TDadosAtualizacao& pRegistro) override;
    void EnviarEstacao(const TDadosEnvioEstacao& pDados) override;
    std::vector<std::string> AtualizaPacotes() override;
    void Desconectar() override;

private:
    std::string FExtraTextoLogEmail;
};
