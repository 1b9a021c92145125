// The document checks over foundation's arithmetic, and the shape rule of the
// named patterns for a CNPJ or CPF.
#include "configurator/validacoes_documentos.h"

#include "foundation/digitos_verificadores.h"
#include "foundation/expressao_regular.h"
#include "foundation/inscricao_estadual.h"

bool TValidacoesDocumentos::CPFValido(const std::string& pDocumento) { return TDigitosVerificadores::CPF(pDocumento); }

bool TValidacoesDocumentos::CNPJValido(const std::string& pDocumento) { return TDigitosVerificadores::CNPJ(pDocumento); }

bool TValidacoesDocumentos::ValidarRENAVAN(const std::string& pDocumento) {
    return TDigitosVerificadores::RENAVAM(pDocumento);
}

bool TValidacoesDocumentos::Validar_CNH(const std::string& pDocumento) { return TDigitosVerificadores::CNH(pDocumento); }

bool TValidacoesDocumentos::Validar_InscEst(const std::string& pInscricao, const std::string& pUF) {
    return TInscricaoEstadual::Valida(pInscricao, pUF);
}

bool TValidacoesDocumentos::ValidarCNPJ_CPF(const std::string& pDocumento) {
    const bool cpf = pDocumento.size() == 11;
    if (!TDigitosVerificadores::CNPJouCPF(pDocumento))
        return false;
    // A text that holds the digit run of its kind must also have a shape the
    // pattern accepts (so no stray characters around the number).
    if (TExpressaoRegular::EncontraNaoVazio(cpf ? "ER9" : "ER8", pDocumento))
        return TExpressaoRegular::EncontraNaoVazio("CNPJCPF", pDocumento);
    return true;
}
