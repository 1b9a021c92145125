// uRoboLog: see robo_log.h.
#include "foundation/robo_log.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "foundation/enviar_email.h"
#include "foundation/maquina_util.h"
#include "foundation/orvek_util_datas.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/orvek_util_texto.h"
#include "foundation/versionamento_sistema.h"
#include "platform/control_escape.h"
#include "platform/event_log.h"
#include "platform/file_operations.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"
#include "platform/text_trim.h"

std::string ExtraTextoLogEmail;

namespace {

using orvek::platform::DateTime;

std::function<DateTime()> GRelogio;

DateTime Agora() { return GRelogio ? GRelogio() : orvek::platform::nowDateTime(); }

constexpr DateTime kUmMilissegundo = 1.0 / 86400000.0;

// The text split at CR LF, CR or LF; one (maybe empty) line at least.
std::vector<std::string> Linhas(const std::string& pTexto)
{
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < pTexto.size(); ++i) {
        const char c = pTexto[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < pTexto.size() && pTexto[i + 1] == '\n')
                ++i;
            out.emplace_back();
        } else
            out.back() += c;
    }
    return out;
}

std::string Obrigatorio(const char* pChave) { return TOrvekUtil::ConfiguracaoObrigatoria("EmailLog", pChave); }

// root\yyyy\mm\ + pAlias, created with its parents.
std::string PastaDoMomento(DateTime pMomento, const std::string& pAlias)
{
    const std::string pasta = std::string(TRoboLog::kPastaLog) + orvek::platform::formatDateTime("yyyy", pMomento) +
                              "\\" + orvek::platform::formatDateTime("mm", pMomento) + "\\" + pAlias;
    const auto nativa = orvek::platform::toNativePath(pasta);
    if (!nativa)
        throw std::runtime_error("pasta de log inválida \"" + pasta + "\"");
    const orvek::platform::Status criada = orvek::platform::fileOperations().createDirectories(*nativa);
    if (!criada.ok())
        throw std::runtime_error(criada.message());
    return pasta;
}

// Creates the entry's file under a name no other entry holds and writes it
// whole. Empty when the folder or the file cannot be made; a partly written
// file is removed again.
std::string GravarEntrada(DateTime pMomento, const std::string& pConteudo, std::string& pErro)
{
    auto& ops = orvek::platform::fileOperations();
    // Every program of the kit writes into one tree; a name taken in the same
    // millisecond moves this entry to the next free one instead of replacing it.
    for (int tentativa = 0; tentativa < 1000; ++tentativa) {
        const std::string nome = PastaDoMomento(pMomento, "") + DataHoraNumerica(0, pMomento) + ".log";
        const auto nativo = orvek::platform::toNativePath(nome);
        if (!nativo) {
            pErro = "nome de log inválido \"" + nome + "\"";
            return {};
        }
        auto arquivo = ops.createFile(*nativo, 0644);
        if (!arquivo) {
            if (arquivo.status().code() != std::errc::file_exists) {
                pErro = arquivo.status().message();
                return {};
            }
            const std::string carimbo = DataHoraNumerica(0, pMomento);
            while (DataHoraNumerica(0, pMomento) == carimbo)
                pMomento += kUmMilissegundo;
            continue;
        }
        orvek::platform::Status gravado = arquivo.value()->write(pConteudo.data(), pConteudo.size());
        const orvek::platform::Status fechado = arquivo.value()->close();
        if (gravado.ok() && fechado.ok())
            return nome;
        pErro = !gravado.ok() ? gravado.message() : fechado.message();
        (void)ops.removeFile(*nativo);
        return {};
    }
    pErro = "nenhum nome livre para a entrada de log";
    return {};
}

// A line as the log file keeps it: a control character other than the tab
// (NUL, ESC, a lone CR from a server's text...) is written as "\xHH", so the
// file holds text and nothing can pose as a line of its own.
std::string LinhaSegura(const std::string& pLinha) { return orvek::platform::escapeControls(pLinha, true); }

// The text as HTML shows it, letter for letter: a log line is text, never markup.
std::string TextoHtml(const std::string& pTexto)
{
    std::string saida;
    for (const char c : pTexto) {
        switch (c) {
        case '&': saida += "&amp;"; break;
        case '<': saida += "&lt;"; break;
        case '>': saida += "&gt;"; break;
        case '"': saida += "&quot;"; break;
        case '\'': saida += "&#39;"; break;
        default: saida += c;
        }
    }
    return saida;
}

// What the log could not keep goes where an administrator still looks: the
// system log and the program's stderr (a terminal, or the journal of a unit).
void RelatarAoSistema(const std::string& pTexto, orvek::platform::EventKind pTipo)
{
    std::string linha = pTexto;
    for (char& c : linha)
        if (c == '\r' || c == '\n')
            c = ' ';
    linha = LinhaSegura(linha);   // no NUL or escape sequence reaches the system log raw
    if (linha.size() > 2000)
        linha = linha.substr(0, 2000) + "...";
    orvek::platform::writeEventLog("", linha, pTipo);
    std::cerr << linha << std::endl;
}

void AdicionarCabecalho(std::vector<std::string>& pLinhas, DateTime pMomento)
{
    pLinhas.push_back(orvek::platform::dateTimeToStr(pMomento));
    TMaquinaUtil::Dados().AddDadosList(pLinhas);
    pLinhas.push_back("VersaoAppRob: " + TVersionamentoSistema::VersaoEXE(""));
    pLinhas.push_back("-----------------");
}

} // namespace

void TRoboLog::AddDadosLog(std::vector<std::string>& pMsgLog) { AdicionarCabecalho(pMsgLog, Agora()); }

void TRoboLog::GerarLogErro(const std::string& pMsg, TTipoLog pAcao)
{
    try {
        const DateTime momento = Agora();
        std::vector<std::string> linhas;
        AdicionarCabecalho(linhas, momento);
        for (const std::string& linha : Linhas(pMsg))
            linhas.push_back(LinhaSegura(linha));
        std::string conteudo;
        for (const std::string& linha : linhas)
            conteudo += linha + "\r\n";
        std::string erro;
        const std::string nome = GravarEntrada(momento, conteudo, erro);
        if (nome.empty()) {
            RelatarAoSistema("entrada de log não gravada em \"" + std::string(kPastaLog) + "\" (" + erro + "): " + pMsg,
                             orvek::platform::EventKind::kError);
            return;
        }
        if (pAcao == TTipoLog::tmEnvioEmail && !EnviarMailLog(nome, kAssuntoLog))
            RelatarAoSistema("o log \"" + nome + "\" não foi enviado por e-mail", orvek::platform::EventKind::kWarning);
    } catch (const std::exception& e) {
        // The log never fails its caller; what it could not keep is not lost.
        RelatarAoSistema("entrada de log não gravada em \"" + std::string(kPastaLog) + "\" (" + e.what() + "): " + pMsg,
                         orvek::platform::EventKind::kError);
    } catch (...) {
        RelatarAoSistema("entrada de log não gravada: " + pMsg, orvek::platform::EventKind::kError);
    }
}

void TRoboLog::CriarLogs(std::vector<std::string>& pMsgLog, const std::string& pLocalArq, int32_t pSituacao)
{
    try {
        AddDadosLog(pMsgLog);
        pMsgLog.push_back(pLocalArq);
        pMsgLog.push_back(std::to_string(pSituacao));
        pMsgLog.push_back(pSituacao == -1 ? "NÃO Foi Possível Realizar Atualização" : "Atualização Executada com Sucesso");
    } catch (const std::exception& e) {
        GerarLogErro(std::string("Ao Gerar Log Interno ") + e.what(), TTipoLog::tmEnvioEmail);
    } catch (...) {
        GerarLogErro("Ao Gerar Log Interno erro desconhecido", TTipoLog::tmEnvioEmail);
    }
}

std::string TRoboLog::GetNomeArqLog(const std::string& pAlias)
{
    const DateTime momento = Agora();
    return PastaDoMomento(momento, pAlias) + DataHoraNumerica(0, momento) + ".log";
}

bool TRoboLog::EnviarMailLog(const std::string& pNomeLog, const std::string& pAssunto)
{
    if (!orvek::platform::fileExists(pNomeLog))
        return false;
    try {
        TEnviarEmail email;
        email.Assunto = pAssunto;
        email.Corpo.clear();
        const auto nativo = orvek::platform::toNativePath(pNomeLog);
        std::ifstream entrada(nativo ? *nativo : std::filesystem::path(), std::ios::binary);
        std::ostringstream lido;
        lido << entrada.rdbuf();
        if (!entrada)
            throw std::runtime_error("não foi possível ler \"" + pNomeLog + "\"");
        const std::string bytes = lido.str();
        std::vector<std::string> corpo = Linhas(orvek::platform::decodeText(bytes).text);
        if (corpo.size() > 1 && corpo.back().empty())
            corpo.pop_back(); // the CR LF after the last line ends it, it adds none
        for (const std::string& linha : corpo)
            email.Corpo.push_back(TextoHtml(LinhaSegura(linha)));
        if (!orvek::platform::trimmed(ExtraTextoLogEmail).empty())
            email.Corpo.push_back(TextoHtml(LinhaSegura(ExtraTextoLogEmail)));
        email.Anexo.clear();

        SelecionarContaEmail(email);

        email.EmailDestino.clear();
        email.EmailDestino.push_back(Obrigatorio("Destinatario"));
        email.Anexo.clear();
        email.EmailCopia.clear();
        email.EmailCopiaOculta.clear();
        email.MostrarAguarde = false;
        return email.EnviarEmail();
    } catch (const std::exception& e) {
        GerarLogErro(std::string("Ao EnviarMailLog ") + e.what(), TTipoLog::tmNormal);
    } catch (...) {
        GerarLogErro("Ao EnviarMailLog erro desconhecido", TTipoLog::tmNormal);
    }
    return false;
}

bool TRoboLog::SelecionarContaEmail(TEnviarEmail& pEmail)
{
    try {
        static std::mt19937 sorteio{std::random_device{}()};
        const int numero = std::uniform_int_distribution<int>(0, 3)(sorteio);
        if (!pEmail.DadosEmail)
            pEmail.DadosEmail = std::make_unique<tBaseEmail>();
        tBaseEmail& conta = *pEmail.DadosEmail;
        conta.HostSMTP = Obrigatorio("Host");
        const std::string endereco =
            Obrigatorio("Prefixo") + TOrvekUtil::StrZerosEsquerda(std::to_string(numero), 3) + "@" + Obrigatorio("Dominio");
        conta.NomeEnvio = endereco;
        conta.EmailEnvio(endereco);
        conta.UserSMTP = endereco;
        conta.SenhaSMTP = Obrigatorio("Senha");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erro ao Selecionar Conta de Email: ") + e.what());
    }
    tBaseEmail& conta = *pEmail.DadosEmail;
    conta.Porta = 465;
    conta.SSL = true;
    conta.TLS = true;
    conta.AutSeguro = false;
    conta.SolicitarConfirmacao = false;
    conta.UsarThread = false;
    return true;
}

std::function<DateTime()> TRoboLog::DefinirRelogio(std::function<DateTime()> pRelogio)
{
    auto anterior = std::move(GRelogio);
    GRelogio = std::move(pRelogio);
    return anterior;
}
