// TCicloAtualizacaoKit: the stage collaborator of the real service program,
// wired to the kit's modules (the list is in ciclo_atualizacao_kit.cpp). It
// owns the data module, so the module exists before the service object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/dm_dados.h"
#include "update_service/atualizar_versao_app.h"
#include "update_service/ciclo_atualizacao.h"

// Implements the stage interface for the running program by forwarding each call to the kit's
// modules. The data module is a member, so configuration, connection, stamps and disconnect act on
// the same connection throughout a cycle. The updater hand-over is also a member and reports
// status through a pointer kept in this object; the object should therefore stay where it was
// built, since the callback refers to that member by address.
class TCicloAtualizacaoKit : public ICicloAtualizacao {
public:
    TCicloAtualizacaoKit();

    void GerarLogErro(const std::string& pMsg, bool pEnviarEmail) override;
    void DefinirExtraTextoLogEmail(const std::string& pTexto) override;
    void AtualizarVersaoAPP(const std::function<void(bool pEnviarEmail)>& pRelatarStatus) override;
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

    // Lets a caller set connection parameters directly or check whether the connection is closed.
    // The reference is valid only as long as this object.
    TDMDados& DMDados() { return FDMDados; }

private:
    // Declared first, so it is built before the hand-over object and destroyed after it.
    TDMDados FDMDados;
    TAtualizarVersaoAPP FAtualizarVersao;
    // Not owned: it points at the function passed to AtualizarVersaoAPP and is null at all other
    // times.
    const std::function<void(bool)>* FRelatarStatus = nullptr; // set during the hand-over
};
