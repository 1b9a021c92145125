// Package installation from the shared folder: see orvek_update_pacote.h.
#include <exception>
#include <optional>
#include <stdexcept>

#include "foundation/manipular_arquivos.h"
#include "foundation/nome_arquivo_seguro.h"
#include "foundation/orvek_update_config.h"
#include "platform/process_launcher.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "update_service/orvek_update_pacote.h"
#include "update_service/orvek_update_pacote_apoio.h"
#include "update_service/copia_por_troca.h"

using namespace OrvekUpdatePacoteApoio;

void TOrvek_UpdatePacote::AtualizaPacotesLocal()
{
    for (const TPacote& P : BuscaPacotesBD()) {
        try {
            AtualizaPacoteLocal(P);
        } catch (const std::exception& e) {
            FMsqErro.push_back(e.what());
        }
    }
}

void TOrvek_UpdatePacote::AtualizaPacoteLocal(const TPacote& P)
{
    if (!P.ativo)
        return;
    const std::string invalidos = NomesInvalidos(P, P.url);
    if (!invalidos.empty())
        throw std::runtime_error("[AtualizaPacoteLocal] Pacote " + std::to_string(P.id) +
                                 " recusado, nome inválido: " + invalidos);
    if (VersaoInstalada(P) >= P.versao)
        return;

    const std::string T = PastaTemp() + P.url;
    const std::string S = TOrvek_UpdateConfig::GetInstance().PastaAtualiza() + P.descricao + "\\" + P.url;
    if (!orvek::platform::fileExists(S))
        throw std::runtime_error("[AtualizaPacoteLocal] Arquivo não contrato em: " + S);
    // The unpack folder; "_unzip" is added when it would take the name of the
    // ZIP beside it (a descricao equal to the file name, in any letter case).
    const std::string U =
        PastaTemp() + P.descricao + (orvek::platform::asciiUpper(P.descricao) == orvek::platform::asciiUpper(P.url) ? "_unzip\\" : "\\");
    TLimpezaTemp limpeza(T, U);

    if (!TManipularArquivos::CopiarArquivo(S, T, TModoCopia::mDeleteForced))
        throw std::runtime_error("[AtualizaPacoteLocal] Não possível mover o arquivo: " + S + " para: " + T);
    if (ChavePublicaDefinida()) {
        (void)TManipularArquivos::ApagarArquivo(T + ".sig", 1, 0);
        if (orvek::platform::fileExists(S + ".sig"))
            (void)TManipularArquivos::CopiarArquivo(S + ".sig", T + ".sig", TModoCopia::mDeleteForced);
        std::string motivo;
        if (!AssinaturaAceita(T, &motivo))
            throw std::runtime_error("[AtualizaPacoteLocal] Assinatura do pacote recusada: " + S + kCrLf + motivo);
    }

    // Every file of the package, or none: the files are unpacked straight
    // beside their targets and swapped in through the journal, so a failure
    // puts the run back and a kill is put right by the next run of the stage.
    // Names are all checked before anything is touched.
    const std::string falhaUnzip = "[AtualizaPacoteLocal] Não foi possivel descompactar o arquivo: " + T;
    std::size_t arquivos = 0;
    std::optional<TCopiaPorTroca::TFalha> falha;
    try {
        falha = TCopiaPorTroca::Descompactar(
            DiarioTroca(), T, P.caminho, "instalação",
            [&](const std::string& pNome) {
                if (!NomeArquivoSimples(pNome))
                    throw std::runtime_error("[AtualizaPacoteLocal] Nome de arquivo inválido no pacote " + P.url +
                                             ": \"" + pNome + "\"");
            },
            arquivos);
    } catch (const TCopiaPorTroca::EDescompactacao& e) {
        // The cached ZIP goes too, so that a synchronising station fetches it again.
        std::string M = falhaUnzip;
        if (!TManipularArquivos::ApagarArquivo(S, 1, 0))
            M += std::string(kCrLf) + "Falha ao apagar o arquivo: " + S;
        (void)TManipularArquivos::ApagarArquivo(S + ".sig", 1, 0);
        if (!TManipularArquivos::ApagarArquivo(T, 1, 0))
            M += std::string(kCrLf) + "Falha ao apagar o arquivo: " + T;
        if (orvek::platform::directoryExists(U) && !TManipularArquivos::LimpaArvorePasta(0, U))
            M += std::string(kCrLf) + "Falha ao apagar pasta: " + U;
        throw std::runtime_error(M + kCrLf + e.what());
    }
    if (falha)
        throw std::runtime_error("[AtualizaPacoteLocal] Erro ao copiar arquivo: " + falha->Origem + " | para: " +
                                 falha->Alvo + kCrLf + falha->Mensagem);

    Executar(P);
    if (TerminaEmIni(P.caminho + P.arq_versao))
        GravarVersaoIni(P.caminho + P.arq_versao, P);
    GravaAtualizacao(P);
}

std::string TOrvek_UpdatePacote::DiarioTroca() { return TCopiaPorTroca::Diario("Pacotes"); }

void TOrvek_UpdatePacote::Executar(const TPacote& P)
{
    if (orvek::platform::trimmed(P.arq_executar).empty())
        return;
    const std::string programa = P.caminho + P.arq_executar;
    if (!orvek::platform::fileExists(programa))
        return;
    // Not waited for; its own failures are its own.
    const auto iniciado = orvek::platform::startDetachedIn({Nativo(programa)}, Nativo(P.caminho));
    if (!iniciado)
        FMsqErro.push_back("[AtualizaPacoteLocal] Não foi possível executar " + programa + ": " +
                           iniciado.status().message());
}
