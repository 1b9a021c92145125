// The back-office installation helpers: see veltra_util.h.
#include "foundation/veltra_util.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/erro_conversao.h"
#include "foundation/orvek_pg_veltra.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/orvek_util_ini.h"
#include "foundation/orvek_util_texto.h"
#include "platform/deploy_settings.h"
#include "platform/http_request.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"

using orvek::platform::DateTime;

namespace {

constexpr const char* kMsgPastaNaoEncontrada = "Validação de Banco Veltra, Arquivo ou Pasta Padrão não encontrada.";
constexpr const char* kMsgPastaNaoInformada =
    "Validação de Banco Veltra, Informação de Pasta Padrão não informada.";
// Starts with a space because PegarValoresCadFil appends it straight to the end of an error
// message.
constexpr const char* kCaudaCadFil = " Lendo CADFILxx.CFG";

// An integer of at least two digits, the sign before them ("-01").
std::string DoisDigitos(long long pValor)
{
    // Padding works on the magnitude, and the sign goes back on last, so 7 gives "07", -1 gives
    // "-01" and 123 stays "123". Both callers pass values within the 32-bit range, so the negation
    // cannot overflow.
    std::string digitos = std::to_string(pValor < 0 ? -pValor : pValor);
    if (digitos.size() < 2)
        digitos.insert(0, 2 - digitos.size(), '0');
    return pValor < 0 ? "-" + digitos : digitos;
}

// The run-time's whole-number conversion: optional leading blanks, an optional
// sign, decimal digits and nothing after them.
long long InteiroDoTexto(const std::string& pTexto)
{
    size_t i = 0;
    while (i < pTexto.size() && (pTexto[i] == ' ' || pTexto[i] == '\t'))
        ++i;
    // Remembers where the sign may stand, because the sign is applied only after the digits have
    // been read.
    const size_t inicio = i;
    if (i < pTexto.size() && (pTexto[i] == '-' || pTexto[i] == '+'))
        ++i;
    const size_t digitos = i;
    long long valor = 0;
    bool estourou = false;
    // Once past the 32-bit range the value is no longer grown: any count of
    // digits then stays an out-of-range error, never an overflow.
    for (; i < pTexto.size() && TOrvekUtil::CharIsNum(pTexto[i]); ++i) {
        if (!estourou) {
            // The limit lets 2147483648 itself through, since "-2147483648" is valid. Without a
            // minus sign, that same value is refused by the later check against 2147483647.
            valor = valor * 10 + (pTexto[i] - '0');
            estourou = valor > 2147483648LL;
        }
    }
    // Refuses text with no digit (empty, only blanks, a lone sign), anything left after the
    // digits, trailing blanks included, and values past the limit. "12 " and "1a" both throw.
    if (i == digitos || i != pTexto.size() || estourou)
        throw EConvertError("'" + pTexto + "' não é um valor inteiro válido");
    const long long resultado = pTexto[inicio] == '-' ? -valor : valor;
    if (resultado > 2147483647LL)
        throw EConvertError("'" + pTexto + "' não é um valor inteiro válido");
    return resultado;
}

// Splits text at CR LF, LF or CR, as a line reader does; no empty last line
// after a final line break.
std::vector<std::string> Linhas(const std::string& pTexto)
{
    std::vector<std::string> linhas;
    std::string atual;
    for (size_t i = 0; i < pTexto.size(); ++i) {
        const char c = pTexto[i];
        if (c == '\r' || c == '\n') {
            linhas.push_back(atual);
            atual.clear();
            // A CR LF pair counts as one break, so the LF is skipped here. "a\r\n\r\nb" gives "a",
            // "" and "b": blank lines are kept, which matters to PegarValoresCadFil because it
            // identifies fields by line number.
            if (c == '\r' && i + 1 < pTexto.size() && pTexto[i + 1] == '\n')
                ++i;
        } else {
            atual += c;
        }
    }
    if (!atual.empty())
        linhas.push_back(atual);
    return linhas;
}

// A deployment setting that names a bare host ("name" or "name:port").
std::string HostBoleto(const char* pChave)
{
    const std::string host = TOrvekUtil::ConfiguracaoObrigatoria("Boleto", pChave);
    if (host.find_first_of("/\\?#@ \t") != std::string::npos)
        throw std::runtime_error(std::string(orvek::platform::DeploySettings::kWindowsPath) + ": [Boleto] " +
                                 pChave + " deve ser só o nome do servidor (sem \"https://\" nem caminho): \"" +
                                 orvek::platform::redactedUrl(host) + "\""); // never a user or password
    return host;
}

// Percent-encodes everything but the unreserved characters of an address.
std::string CodificarConsulta(const std::string& pTexto)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string saida;
    for (const char c : pTexto) {
        // Where char is signed, a byte above 127 would be negative and the shift below would index
        // outside kHex. As unsigned, byte 0xE7 becomes "%E7".
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '.' || u == '_' ||
            u == '~') {
            saida += c;
        } else {
            saida += '%';
            saida += kHex[u >> 4];
            saida += kHex[u & 15];
        }
    }
    return saida;
}

} // namespace

// The base folder argument is ignored. For tmVeltra the path comes from the Path key of the
// Servidor section in kServidorIni; any other application gets an empty string.
std::string TVeltraUtil::PastaServer(const std::string& /*pPastaBase*/, TAppEmUso pApp)
{
    if (pApp != TAppEmUso::tmVeltra)
        return "";
    return TOrvekUtil::InsereBarraUltimoDigito(TOrvekUtil::LerStringIni(kServidorIni, "Servidor", "Path", ""));
}

// The branch is parsed as a number and padded again, so "3", "03" and " 3" all lead to
// "Cadfil03.Cfg". Text that is not a whole number throws EConvertError.
std::string TVeltraUtil::RetornarNomeCadFil(TAppEmUso pApp, const std::string& pFilial)
{
    std::string pasta;
    if (pApp == TAppEmUso::tmVeltra)
        pasta = "C:\\REZ7\\VELTRA\\Data0001";
    else if (pApp == TAppEmUso::tmPDVOrvek)
        pasta = "C:\\SISTEMAS\\PDVORVEKData";
    return pasta + "\\Cadfil" + DoisDigitos(InteiroDoTexto(pFilial)) + ".Cfg";
}

TTipoInfoCFG TVeltraUtil::PegarValoresCadFil(const std::string& pFileCFG)
{
    // This check stays outside the try block because its message already carries the tail that the
    // catch adds to the errors raised inside it.
    if (!orvek::platform::fileExists(pFileCFG))
        throw std::runtime_error("Arquivo " + pFileCFG + " Não Encontrado" + kCaudaCadFil);
    std::string bytes;
    try {
        const auto nativo = orvek::platform::toNativePath(pFileCFG);
        std::ifstream arquivo;
        if (nativo)
            arquivo.open(*nativo, std::ios::binary);
        if (!arquivo)
            throw std::runtime_error("Não foi possível abrir " + pFileCFG + ": " + std::strerror(errno));
        std::ostringstream conteudo;
        conteudo << arquivo.rdbuf();
        if (arquivo.bad())
            throw std::runtime_error("Erro de leitura em " + pFileCFG);
        bytes = conteudo.str();
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what() + std::string(kCaudaCadFil));
    }
    TTipoInfoCFG info;
    // Bytes are decoded before they are split, so Linhas and the fields work on the decoded text.
    const std::vector<std::string> linhas = Linhas(orvek::platform::decodeText(bytes).text);
    // Fields are filled by position: the first line goes to field 1, the second to field 2. A
    // short file leaves the remaining fields as constructed, and lines beyond kQuantidadeLinhas
    // are ignored, which keeps the number passed to CampoDaLinha within range.
    for (size_t i = 0; i < linhas.size() && i < size_t(TTipoInfoCFG::kQuantidadeLinhas); ++i)
        *info.CampoDaLinha(int(i) + 1) = linhas[i];
    return info;
}

bool TVeltraUtil::ValidarPastaBase(TLogErros& LogErros, const std::string& PastaBase, const std::string& FileServer)
{
    // An empty base cannot name a folder: it is reported and fails the check
    // (reading "\Base0001\..." from no folder at all can only go wrong).
    if (PastaBase.empty()) {
        LogErros.InserirErro(kMsgPastaNaoInformada);
        return false;
    }
    if (orvek::platform::directoryExists(PastaBase) && orvek::platform::fileExists(FileServer))
        return true;
    LogErros.InserirErro(kMsgPastaNaoEncontrada);
    return false;
}

// Gathers every problem in a local log and reports the verdict only through the return value. When
// the folder check fails, the log holds two entries, the one from ValidarPastaBase and the one
// added here.
bool TVeltraUtil::ValidarVersaoBancoVeltra(const std::string& PastaBase, const std::string& MenorBDVersao,
                                           const std::string& PathGravarLog)
{
    TLogErros erros;
    bool resultado = false;
    try {
        const std::string definicao = PastaBase + "\\Base0001\\BD_DEF.dat";
        if (!ValidarPastaBase(erros, PastaBase, definicao)) {
            erros.InserirErro("Informação de Pasta Base NÃO \"\\Base0001\\BD_DEF.dat\" Encontrada.");
        } else {
            const std::string versao = TOrvekUtil::LerStringIni(definicao, "GERAL", "Versao_BD", "");
            // Compared as texts, code by code: "1010" sorts before "109".
            if (!(TOrvekUtil::OnlyNumber(versao) < TOrvekUtil::OnlyNumber(MenorBDVersao)))
                resultado = true;
            else
                erros.InserirErro("Banco Veltra Informado é Incompatível. Versão Informada : " + versao +
                                  " Versão Mínima : " + MenorBDVersao);
        }
    } catch (const std::exception& e) {
        erros.InserirErro(std::string("Erro Validação de Banco Veltra. ") + e.what());
        resultado = false;
    }
    // The log is written only when something was recorded, and the outcome of writing it is
    // discarded, so it does not change the verdict.
    if (erros.Count() > 0)
        (void)erros.SetLogEmTXT(TOrvekUtil::RetiraBarraUltimoDigito(PathGravarLog) + "\\ErroValidacaoBanco.txt");
    return resultado;
}

bool TVeltraUtil::ValidarConexaoVeltra(TConexaoBanco& Conexao, const std::string& PastaBase)
{
    if (PastaBase.empty())
        return false;
    try {
        const std::string arquivo = PastaBase + "\\Programs\\Servidor.ini";
        TLogErros descartado; // its messages are not passed on: the caller learns only False
        if (!ValidarPastaBase(descartado, PastaBase, arquivo))
            return false;
        TConexaoBanco lido = Conexao;
        lido.SetHost(TOrvekUtil::LerStringIni(arquivo, "PGSQL", "Server", ""));
        lido.SetBanco(TOrvekUtil::LerStringIni(arquivo, "PGSQL", "Database", ""));
        // A user or password that restores to no legible text (another
        // scrambler key) fails the check rather than reaching the caller.
        const TOrvekPGVeltra::TCredenciais credenciais = TOrvekPGVeltra::LerCredenciais(arquivo);
        lido.SetUser(credenciais.User);
        lido.SetPassword(credenciais.Password);
        lido.SetPorta(TOrvekUtil::LerIntegerIni(arquivo, "PGSQL", "Port", 5432));
        Conexao = lido;
        return true;
    } catch (...) {
        return false;
    }
}

// Builds the folder name only; it neither checks nor creates it. With base "C:\V", branch 3,
// series "1" and a date in March 2024, a document other than MDFe gives "C:\V\Texto\0001_03_", the
// document and situation names joined by "_", then "\2024-03\Serie_1\". An empty base yields a
// relative path starting at "Texto\".
std::string TVeltraUtil::PastaVeltraTextoNF(const std::string& pPastaBase, int32_t pFilial, TDocFiscal pTipoDoc,
                                            TNaturezaNota pTipoSituacao, DateTime pData, const std::string& pSerie)
{
    // Trimmed, with one backslash at the end unless empty.
    size_t inicio = 0, fim = pPastaBase.size();
    // The cast keeps accented bytes from being trimmed: where char is signed they would be
    // negative and pass the test for 32 or less.
    while (inicio < fim && static_cast<unsigned char>(pPastaBase[inicio]) <= 32)
        ++inicio;
    while (fim > inicio && static_cast<unsigned char>(pPastaBase[fim - 1]) <= 32)
        --fim;
    std::string pasta = pPastaBase.substr(inicio, fim - inicio);
    if (!pasta.empty() && pasta.back() != '\\')
        pasta += '\\';

    const std::string situacao = NomeEnumerado(pTipoSituacao);
    const orvek::platform::DateParts data = orvek::platform::decodeDateTime(pData);
    std::string mes = std::to_string(data.month);
    if (mes.size() < 2)
        mes.insert(0, "0");
    std::string ano = std::to_string(data.year);
    if (ano.size() < 4)
        ano.insert(0, 4 - ano.size(), '0');

    pasta += "Texto\\";
    if (pTipoDoc != TDocFiscal::MDFe)
        pasta += "0001_";
    // The first two characters of the situation name are dropped. The size test covers shorter
    // names, for which substr(2) could throw.
    pasta += DoisDigitos(pFilial) + "_" + NomeEnumerado(pTipoDoc) + "_" +
             (situacao.size() > 2 ? situacao.substr(2) : std::string()) + "\\" + ano + "-" + mes + "\\Serie_" +
             pSerie + "\\";
    return pasta;
}

std::string TVeltraUtil::LinkBoleto(int32_t pBanco, int32_t pNrConta, const std::string& pNossoNum)
{
    // Bank 756 is handled before the empty-number test because its link is a fixed page that uses
    // neither the account nor the number. For other banks an empty number means no link, and the
    // host setting is not even read.
    if (pBanco == 756)
        return "https://" + HostBoleto("HostSicoob") + "/web/sicoob/segunda-via-boleto";
    if (pNossoNum.empty())
        return "";
    // Hyphens are removed before encoding, so "12-3" is sent as "123".
    std::string nossoNumero;
    for (const char c : pNossoNum)
        if (c != '-')
            nossoNumero += c;
    return "https://" + HostBoleto("HostTitulo") + "/netib/TituloDetalhado?conta=" + std::to_string(pNrConta) +
           "&nossoNr=" + CodificarConsulta(nossoNumero);
}
