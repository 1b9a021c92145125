// TTipoInfoCFG: the 39 lines of a back-office branch configuration file, as read.
#pragma once

#include <string>

// One text field per line, line 1 first. The record interprets none of them.
// The lines 5, 13, 23 and 32 carry no known meaning and keep their line number.
struct TTipoInfoCFG {
    std::string tmNFe_Ambiente;             // line 1
    std::string tmNFe_LayOutNFe;
    std::string tmNFe_GerarFaturaNFe;
    std::string tmNFe_Certificado;
    std::string tmLinha05;                  // line 5
    std::string tmNFe_FormEmissao;
    std::string tmNFe_SiglaWS;
    std::string tmNFe_ProxyHost;
    std::string tmNFe_ProxyUser;
    std::string tmNFe_ProxySenha;           // line 10
    std::string tmNFe_ValidadeCert;
    std::string tmNFe_InfoProdutos;
    std::string tmLinha13;                  // line 13
    std::string tmNFe_LogoTipo;
    std::string tmNFe_VersaoUniDanfe;       // line 15
    std::string tmNFe_FusoHorario;
    std::string tmNFe_HorarioVerao;
    std::string tmNFCe_Ambiente;
    std::string tmNFCe_FormaEmissao;
    std::string tmNFCe_SiglaWS;             // line 20
    std::string tmNFCe_CSC_CodSeguranca;
    std::string tmNFCe_CodIdentificador;
    std::string tmLinha23;                  // line 23
    std::string tmNFCe_VisualizarDesk;
    std::string tmNFCe_DataCont;            // line 25
    std::string tmNFCe_HoraCont;
    std::string tmNFCe_MotivoCont;
    std::string tmNFCe_ImprimirFantasia;
    std::string tmNFCe_UsarRefCodProd;
    std::string tmMDFe_Ambiente;            // line 30
    std::string tmMDFe_FormaEmissao;
    std::string tmLinha32;                  // line 32
    std::string tmMDFe_SiglaWS;
    std::string tmMDFe_EmitentePrestador;
    std::string tm_NumeroSerieCert;         // line 35
    std::string tm_DataCont;
    std::string tm_HoraCont;
    std::string tm_MotivoCont;
    std::string tmNFCe_TipoImpressaoDanfe;  // line 39

    static constexpr int kQuantidadeLinhas = 39;

    // The field of line pLinha (1 to 39); nullptr outside that range. Lets a
    // reader fill the record line by line.
    std::string* CampoDaLinha(int pLinha)
    {
        std::string* const campos[kQuantidadeLinhas] = {
            &tmNFe_Ambiente,          &tmNFe_LayOutNFe,         &tmNFe_GerarFaturaNFe,    &tmNFe_Certificado,
            &tmLinha05,               &tmNFe_FormEmissao,       &tmNFe_SiglaWS,           &tmNFe_ProxyHost,
            &tmNFe_ProxyUser,         &tmNFe_ProxySenha,        &tmNFe_ValidadeCert,      &tmNFe_InfoProdutos,
            &tmLinha13,               &tmNFe_LogoTipo,          &tmNFe_VersaoUniDanfe,    &tmNFe_FusoHorario,
            &tmNFe_HorarioVerao,      &tmNFCe_Ambiente,         &tmNFCe_FormaEmissao,     &tmNFCe_SiglaWS,
            &tmNFCe_CSC_CodSeguranca, &tmNFCe_CodIdentificador, &tmLinha23,               &tmNFCe_VisualizarDesk,
            &tmNFCe_DataCont,         &tmNFCe_HoraCont,         &tmNFCe_MotivoCont,       &tmNFCe_ImprimirFantasia,
            &tmNFCe_UsarRefCodProd,   &tmMDFe_Ambiente,         &tmMDFe_FormaEmissao,     &tmLinha32,
            &tmMDFe_SiglaWS,          &tmMDFe_EmitentePrestador, &tm_NumeroSerieCert,     &tm_DataCont,
            &tm_HoraCont,             &tm_MotivoCont,           &tmNFCe_TipoImpressaoDanfe,
        };
        return pLinha >= 1 && pLinha <= kQuantidadeLinhas ? campos[pLinha - 1] : nullptr;
    }
};
