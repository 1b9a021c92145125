// FakeCicloAtualizacao: a scripted stage collaborator for the update cycle's
// tests. It records every call with the stage name (LocalProc) it was made
// under, returns what the test scripted, and raises where the test asks.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/orvek_update_config.h"
#include "update_service/ciclo_atualizacao.h"

// Stands in for the stage collaborator so that a test can drive the update cycle without a
// database, a network or files. Most stage methods first pass through Registrar, which notes the
// call and raises the scripted failure if there is one; only then do they fill their outputs and
// return the scripted value. GerarLogErro, DefinirExtraTextoLogEmail and ParametrosConexao skip
// Registrar, so they leave no entry in chamadas and falhas cannot make them raise. A test sets the
// script fields before the cycle runs and reads the record fields afterwards.
class FakeCicloAtualizacao : public ICicloAtualizacao {
public:
    struct Chamada {
        std::string metodo;
        std::string etapa; // LocalProc at the moment of the call
        std::string arg;
    };
    struct Log {
        std::string texto;
        bool email = false;
    };

    // ---- script ----
    std::string erroConexao;                 // "" connects
    // Holds a Password line, so a test can check that the service drops it before using the
    // parameters.
    std::vector<std::string> parametros = {"DriverID=PG", "Server=127.0.0.1", "Password=segredo", "User_Name=u"};
    std::string cnpjCadSys = "11222333000181";
    bool pdvAtualizado = false, veltraAtualizado = false;
    std::string exeVeltra = "C:\\REZ7\\VELTRA\\PROGRAMS\\VELTRA.exe";
    std::string pastaServer = "C:\\REZ7\\VELTRA\\SERVER\\";
    std::string erroGravarAtualizacao;
    std::vector<std::string> errosPacotes;
    // A key is either the recorded name or the part before its parenthesis: "GravarEstacaoBD(fim)"
    // fails only the end stamp, "GravarEstacaoBD" fails both. Entries are not used up, so a method
    // keeps raising until the test removes its key.
    std::map<std::string, std::string> falhas; // method -> message it raises
    std::function<void()> duranteConexao;     // work done while "connecting"

    // ---- record ----
    std::vector<Chamada> chamadas;
    std::vector<Log> logs;
    std::string extraTexto;
    std::vector<TDadosAtualizacao> registros;
    std::vector<TDadosEnvioEstacao> envios;

    std::vector<std::string> metodos() const
    {
        std::vector<std::string> m;
        for (const auto& c : chamadas)
            m.push_back(c.metodo);
        return m;
    }
    // Compares the whole recorded name, so the station stamps are found as
    // "GravarEstacaoBD(inicio)" or "GravarEstacaoBD(fim)", not as "GravarEstacaoBD".
    bool chamou(const std::string& metodo) const
    {
        for (const auto& c : chamadas)
            if (c.metodo == metodo)
                return true;
        return false;
    }

    void GerarLogErro(const std::string& pMsg, bool pEnviarEmail) override { logs.push_back({pMsg, pEnviarEmail}); }
    void DefinirExtraTextoLogEmail(const std::string& pTexto) override { extraTexto = pTexto; }

    bool relatarNaEntrega = false; // the hand-over reports through the service's report
    void AtualizarVersaoAPP(const std::function<void(bool)>& pRelatarStatus) override
    {
        Registrar("AtualizarVersaoAPP");
        if (relatarNaEntrega)
            pRelatarStatus(true);
    }
    TConfiguracaoDM ConfigurarDM(const std::string& pServidorIni) override
    {
        Registrar("ConfigurarDM", pServidorIni);
        // The connection is null, so a test using this fake has select texts but no database to
        // run them on.
        return {nullptr, "SELECT * FROM orvekupdate_atualizacao", "SELECT * FROM orvekupdate_pacote"};
    }
    std::string Conectar() override
    {
        Registrar("Conectar");
        // Reached only when falhas holds no entry for Conectar, because Registrar would already
        // have raised.
        if (duranteConexao)
            duranteConexao();
        return erroConexao;
    }
    std::vector<std::string> ParametrosConexao() override { return parametros; }
    void GravarEstacaoBD(orvek::platform::DateTime pDtIni, orvek::platform::DateTime pDtFin) override
    {
        // Only pDtIni decides the name: a call with both moments above zero counts as the start,
        // and one with neither counts as the end.
        Registrar(pDtIni > 0 ? "GravarEstacaoBD(inicio)" : "GravarEstacaoBD(fim)");
        (void)pDtFin;
    }
    std::string BuscarCNPJPrincipal() override
    {
        Registrar("BuscarCNPJPrincipal");
        return cnpjCadSys;
    }
    bool AtualizarPDV(const std::string& pCNPJ, const std::string& pPastaPacote, std::string& pExe,
                      std::string& pVersao, orvek::platform::DateTime& pData) override
    {
        Registrar("AtualizarPDV", pCNPJ + "|" + pPastaPacote + "|" + pExe);
        // Appends to the folder the caller passed in, so "C:\X\" comes back as
        // "C:\X\PDVORVEK.exe". The outputs are set even when pdvAtualizado is false.
        pExe += "PDVORVEK.exe";
        pVersao = "1.2.3.4";
        pData = 45000;
        return pdvAtualizado;
    }
    bool AtualizarVeltra(const std::string& pCNPJ, std::string& pExe, std::string& pVersao,
                         orvek::platform::DateTime& pData) override
    {
        Registrar("AtualizarVeltra", pCNPJ + "|" + pExe);
        // Replaces the incoming value instead of extending it, as the interface returns a full
        // path here.
        pExe = exeVeltra;
        pVersao = "7.0.1";
        pData = 45001;
        return veltraAtualizado;
    }
    std::string PastaServerVeltra() override
    {
        Registrar("PastaServerVeltra");
        return pastaServer;
    }
    void RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao, orvek::platform::DateTime& pData) override
    {
        Registrar("RetornarVersaoDataExe", pExe);
        pVersao = "9.9.9.9";
        pData = 45002;
    }
    std::string GravarAtualizacaoBD(const TDadosAtualizacao& pRegistro) override
    {
        Registrar("GravarAtualizacaoBD", pRegistro.descricao);
        // The row is kept even when an error text is returned, but not when falhas makes the call
        // raise.
        registros.push_back(pRegistro);
        return erroGravarAtualizacao;
    }
    void EnviarEstacao(const TDadosEnvioEstacao& pDados) override
    {
        Registrar("EnviarEstacao", pDados.empresa_cnpj);
        envios.push_back(pDados);
    }
    std::vector<std::string> AtualizaPacotes() override
    {
        Registrar("AtualizaPacotes");
        return errosPacotes;
    }
    void Desconectar() override { Registrar("Desconectar"); }

private:
    void Registrar(const std::string& metodo, const std::string& arg = "")
    {
        // Recorded before any raise, so a failing call still shows up in chamadas with the stage
        // it failed in.
        chamadas.push_back({metodo, TOrvek_UpdateConfig::GetInstance().LocalProc(), arg});
        // Without a parenthesis find gives npos and substr returns the whole name, so chave then
        // equals metodo.
        const std::string chave = metodo.substr(0, metodo.find('('));
        auto it = falhas.find(metodo);
        if (it == falhas.end())
            it = falhas.find(chave);
        if (it != falhas.end())
            throw std::runtime_error(it->second);
    }
};
