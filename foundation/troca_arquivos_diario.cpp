// The swap run's plan and journal: see troca_arquivos_diario.h.
#include "foundation/troca_arquivos_diario.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/file_operations.h"
#include "platform/win_path.h"

namespace TrocaArquivosDiario {
namespace fs = std::filesystem;
using orvek::platform::fileOperations;
using orvek::platform::Status;

namespace {

const std::string kCabecalho = "ORVEK-TROCA 2";
const std::string kCabecalhoAntigo = "ORVEK-TROCA 1";
// Where the phase's text starts, and its width (the longest phase's).
constexpr std::size_t kPosicaoFase = 14 + 5; // "ORVEK-TROCA 2\n" "FASE\t"
constexpr std::size_t kLarguraFase = 7;
// A journal is a line or two per file; anything near this is not one of ours.
constexpr std::uintmax_t kMaxDiario = 256u << 20;
constexpr std::size_t kMaxLinha = 64u << 10;

void Exigir(const Status& s)
{
    if (!s.ok())
        throw std::runtime_error(s.message());
}

const char* NomeFase(TFase pFase)
{
    switch (pFase) {
    case TFase::Preparo: return "preparo";
    case TFase::Troca: return "troca";
    case TFase::Feito: return "feito";
    }
    return "";
}

std::string FaseLarga(TFase pFase)
{
    std::string texto = NomeFase(pFase);
    texto.resize(kLarguraFase, ' ');
    return texto;
}

std::string Hex8(std::uint32_t pValor)
{
    char texto[16];
    std::snprintf(texto, sizeof texto, "%08x", unsigned(pValor));
    return texto;
}

// ".<name>.<tag>.<tipo>" beside the name pRef.
std::string Oculto(const TDiario& pDiario, TRef pRef, const char* pTipo)
{
    std::string nome;
    const std::string_view pasta = pDiario.Nomes.TextoPasta(pRef.Pasta), base = pDiario.Nomes.Nome(pRef);
    nome.reserve(pasta.size() + base.size() + 24);
    nome.append(pasta).append(".").append(base).append(".");
    return nome.append(Hex8(pDiario.Etiqueta)).append(".").append(pTipo);
}

void Escapar(std::string& pDestino, std::string_view pTexto)
{
    if (pTexto.find_first_of("\\\t\n\r") == std::string_view::npos) {
        pDestino.append(pTexto);
        return;
    }
    for (char c : pTexto) {
        switch (c) {
        case '\\': pDestino += "\\\\"; break;
        case '\t': pDestino += "\\t"; break;
        case '\n': pDestino += "\\n"; break;
        case '\r': pDestino += "\\r"; break;
        default: pDestino += c;
        }
    }
}

std::optional<std::string> Desescapar(const std::string& pTexto)
{
    std::string r;
    for (std::size_t i = 0; i < pTexto.size(); ++i) {
        if (pTexto[i] != '\\') {
            r += pTexto[i];
            continue;
        }
        if (++i == pTexto.size())
            return std::nullopt;
        switch (pTexto[i]) {
        case '\\': r += '\\'; break;
        case 't': r += '\t'; break;
        case 'n': r += '\n'; break;
        case 'r': r += '\r'; break;
        default: return std::nullopt;
        }
    }
    return r;
}

std::vector<std::string> Campos(const std::string& pLinha)
{
    std::vector<std::string> campos;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t tab = pLinha.find('\t', inicio);
        campos.push_back(pLinha.substr(inicio, tab == std::string::npos ? std::string::npos : tab - inicio));
        if (tab == std::string::npos)
            return campos;
        inicio = tab + 1;
    }
}

// A name field: "" none, "=" made from the tag (when pDerivado), else "<folder>:<name>".
void Campo(std::string& pTexto, const TDiario& pDiario, TRef pRef, bool pDerivado)
{
    pTexto += '\t';
    if (pRef.Vazio()) {
        if (pDerivado)
            pTexto += '=';
        return;
    }
    pTexto += std::to_string(pRef.Pasta);
    pTexto += ':';
    Escapar(pTexto, pDiario.Nomes.Nome(pRef));
}

// The journal's text, handed to pEscrever in pieces of about 64 KiB: a run of
// many files never holds its whole journal in memory.
template <typename F>
void TextoDiario(const TDiario& pDiario, F&& pEscrever)
{
    constexpr std::size_t kBloco = 64u << 10;
    std::string texto = kCabecalho + "\nFASE\t" + FaseLarga(pDiario.Fase) + "\nETIQUETA\t" + Hex8(pDiario.Etiqueta) +
                        "\nFONTE\t";
    texto.reserve(kBloco + 8192);
    Escapar(texto, pDiario.Nomes.Caminho(pDiario.Fonte));
    texto += '\n';
    for (std::uint32_t p = 0; p < pDiario.Nomes.Pastas(); ++p) {
        texto += "PASTA\t";
        Escapar(texto, pDiario.Nomes.TextoPasta(p));
        texto += '\n';
    }
    for (const TItem& i : pDiario.Itens) {
        texto += "ITEM\t";
        texto += i.Copiar ? '1' : '0';
        texto += i.AlvoExistia ? '1' : '0';
        texto += i.BackupExistia ? '1' : '0';
        texto += i.BackupPrivado ? '1' : '0';
        if (i.OrigemComum)
            texto += "\t*";
        else
            Campo(texto, pDiario, i.Origem, false);
        Campo(texto, pDiario, i.Novo, i.Copiar);
        Campo(texto, pDiario, i.Alvo, false);
        Campo(texto, pDiario, i.Backup, i.BackupPrivado);
        Campo(texto, pDiario, i.Descarte, i.BackupExistia);
        texto += '\n';
        if (texto.size() >= kBloco) {
            pEscrever(texto);
            texto.clear();
        }
    }
    texto += "FIM\t" + std::to_string(pDiario.Itens.size()) + "\n";
    pEscrever(texto);
}

// The names of an item are where the run puts them: each accepted, a staged
// file beside its target, a private backup beside its target, an older
// backup's discard name beside it.
bool NomesNoLugar(const TDiario& d, const TItem& i)
{
    auto aceito = [&](TRef r) { return !r.Vazio() && CaminhoAceito(d.Nomes.Caminho(r)); };
    const bool novo = i.Novo.Vazio() ? i.Copiar : aceito(i.Novo) && (!i.Copiar || i.Novo.Pasta == i.Alvo.Pasta);
    const bool origem = !i.Copiar || (i.OrigemComum ? aceito(d.Fonte) : aceito(i.Origem));
    const bool backup = i.AlvoExistia ? (i.Backup.Vazio() ? i.BackupPrivado : aceito(i.Backup))
                                      : i.Backup.Vazio() && !i.BackupPrivado;
    const bool privado = !i.BackupPrivado || i.Backup.Vazio() || i.Backup.Pasta == i.Alvo.Pasta;
    const bool descarteNoLugar = i.Descarte.Vazio() || (aceito(i.Descarte) && i.Descarte.Pasta == i.Backup.Pasta);
    const bool descarte = i.BackupExistia ? !i.Backup.Vazio() && descarteNoLugar : i.Descarte.Vazio();
    return aceito(i.Alvo) && novo && origem && backup && privado && descarte;
}

// One name field of an ITEM line (pAntigo: the earlier form, a whole path).
// False when it is not one; pDerivado tells "=".
bool LerCampo(const std::string& pCampo, bool pAntigo, const std::vector<std::uint32_t>& pPastas, TNomes& pNomes,
              TRef& pRef, bool& pDerivado)
{
    pRef = {};
    pDerivado = false;
    if (pCampo.empty())
        return true;
    if (pAntigo) {
        const auto texto = Desescapar(pCampo);
        if (!texto)
            return false;
        pRef = pNomes.Guardar(*texto, "/");
        return true;
    }
    if (pCampo == "=") {
        pDerivado = true;
        return true;
    }
    const std::size_t doisPontos = pCampo.find(':');
    if (doisPontos == 0 || doisPontos == std::string::npos || doisPontos > 9 ||
        pCampo.find_first_not_of("0123456789") != doisPontos)
        return false;
    const unsigned long pasta = std::stoul(pCampo.substr(0, doisPontos));
    const auto nome = Desescapar(pCampo.substr(doisPontos + 1));
    if (pasta >= pPastas.size() || !nome || nome->empty() || *nome == "." || *nome == ".." ||
        nome->find('/') != std::string::npos)
        return false;
    pRef = pNomes.Guardar(pPastas[pasta], *nome);
    return true;
}

} // namespace

std::string NomeAlvo(const TDiario& pDiario, const TItem& pItem) { return pDiario.Nomes.Caminho(pItem.Alvo); }

std::string NomeOrigem(const TDiario& pDiario, const TItem& pItem)
{
    return pDiario.Nomes.Caminho(pItem.OrigemComum ? pDiario.Fonte : pItem.Origem);
}

std::string NomeNovo(const TDiario& pDiario, const TItem& pItem)
{
    return pItem.Novo.Vazio() ? Oculto(pDiario, pItem.Alvo, "novo") : pDiario.Nomes.Caminho(pItem.Novo);
}

std::string NomeBackup(const TDiario& pDiario, const TItem& pItem)
{
    if (!pItem.Backup.Vazio())
        return pDiario.Nomes.Caminho(pItem.Backup);
    return pItem.BackupPrivado ? Oculto(pDiario, pItem.Alvo, "anterior") : std::string();
}

std::string NomeDescarte(const TDiario& pDiario, const TItem& pItem)
{
    if (!pItem.Descarte.Vazio())
        return pDiario.Nomes.Caminho(pItem.Descarte);
    return pItem.BackupExistia && !pItem.Backup.Vazio() ? Oculto(pDiario, pItem.Backup, "descarte") : std::string();
}

namespace {

// The root's text (normal, no "/" at its end), worked out again only when
// ORVEK_ROOT changes.
const std::string& Raiz()
{
    thread_local std::string ambiente = "\n", raiz;
    const char* agora = std::getenv("ORVEK_ROOT");
    if (ambiente != (agora ? agora : "")) {
        ambiente = agora ? agora : "";
        raiz = orvek::platform::orvekRoot().lexically_normal().string();
        while (raiz.size() > 1 && raiz.back() == '/')
            raiz.pop_back();
    }
    return raiz;
}

} // namespace

bool CaminhoAceito(const std::string& pCaminho)
{
    // On the text (no path object a name: a run checks two names a file):
    // absolute, a last part that is a name, no "." or ".." part.
    if (pCaminho.empty() || pCaminho.front() != '/' || pCaminho.back() == '/')
        return false;
    for (std::size_t inicio = 1; inicio <= pCaminho.size();) {
        const std::size_t fim = std::min(pCaminho.find('/', inicio), pCaminho.size());
        const std::string_view parte(pCaminho.data() + inicio, fim - inicio);
        if (parte == "." || parte == "..")
            return false;
        inicio = fim + 1;
    }
    const std::string& raiz = Raiz();
    // Below the root: its text, then "/" (any number) and a name.
    if (pCaminho.compare(0, raiz.size(), raiz) != 0)
        return false;
    if (raiz == "/")
        return true;
    return pCaminho.size() > raiz.size() + 1 && pCaminho[raiz.size()] == '/' &&
           pCaminho.find_first_not_of('/', raiz.size()) != std::string::npos;
}

fs::path Temporario(const fs::path& pDiario) { return pDiario.string() + ".gravando"; }

void GravarDiario(const fs::path& pArquivo, TDiario& pDiario, bool pDuravel)
{
    const fs::path temp = Temporario(pArquivo);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(temp, ec)))
        Exigir(fileOperations().removeFile(temp));
    auto arquivo = fileOperations().createFile(temp, 0600);
    Exigir(arquivo.status());
    Status s;
    TextoDiario(pDiario, [&](const std::string& pTexto) {
        if (s.ok())
            s = arquivo.value()->write(pTexto.data(), pTexto.size());
    });
    const Status fechado = arquivo.value()->close();
    if (s.ok())
        s = fechado;
    if (s.ok() && pDuravel)
        s = fileOperations().syncPath(temp);
    if (s.ok())
        s = fileOperations().replaceFile(temp, pArquivo);
    if (!s.ok()) {
        (void)fileOperations().removeFile(temp);
        Exigir(s);
    }
    pDiario.FaseNoLugar = true;
    if (pDuravel)
        Exigir(fileOperations().syncPath(pArquivo.parent_path()));
}

void MarcarFase(const fs::path& pArquivo, TDiario& pDiario, TFase pFase)
{
    if (!pDiario.FaseNoLugar) {
        const TFase antes = pDiario.Fase;
        pDiario.Fase = pFase;
        try {
            GravarDiario(pArquivo, pDiario, true);
        } catch (...) {
            pDiario.Fase = antes;
            throw;
        }
        return;
    }
    const std::string texto = FaseLarga(pFase);
    Exigir(fileOperations().overwriteDurably(pArquivo, kPosicaoFase, texto.data(), texto.size()));
    pDiario.Fase = pFase;
}

std::optional<TDiario> LerDiario(const fs::path& pArquivo, std::string& pErro)
{
    std::error_code ec;
    const std::uintmax_t tamanho = fs::file_size(pArquivo, ec);
    if (ec || tamanho > kMaxDiario) {
        pErro = ec ? ec.message() : "grande demais";
        return std::nullopt;
    }
    std::ifstream in(pArquivo, std::ios::binary);
    if (!in) {
        pErro = "não foi possível abrir";
        return std::nullopt;
    }
    TDiario diario;
    std::vector<std::uint32_t> pastas; // the file's folder numbers -> diario.Nomes
    std::string linha;
    int numero = 0;
    bool antigo = false, fim = false;
    auto falha = [&](const std::string& pMotivo) {
        pErro = pMotivo;
        return std::nullopt;
    };
    try {
        while (std::getline(in, linha)) {
            ++numero;
            const std::string onde = "linha " + std::to_string(numero);
            if (fim || linha.size() > kMaxLinha)
                return falha(onde + ": inesperada");
            if (numero == 1) {
                if (linha != kCabecalho && linha != kCabecalhoAntigo)
                    return falha("cabeçalho desconhecido");
                antigo = linha == kCabecalhoAntigo;
                diario.FaseNoLugar = !antigo;
                continue;
            }
            const std::vector<std::string> campos = Campos(linha);
            if (numero == 2) {
                if (campos.size() != 2 || campos[0] != "FASE")
                    return falha(onde + ": fase ausente");
                std::string fase = campos[1];
                if (!antigo && fase.size() == kLarguraFase)
                    fase.erase(fase.find_last_not_of(' ') + 1);
                bool conhecida = false;
                for (TFase f : {TFase::Preparo, TFase::Troca, TFase::Feito})
                    if (fase == NomeFase(f)) {
                        diario.Fase = f;
                        conhecida = true;
                    }
                if (!conhecida)
                    return falha(onde + ": fase desconhecida \"" + campos[1] + "\"");
                continue;
            }
            if (!antigo && numero == 3) {
                if (campos.size() != 2 || campos[0] != "ETIQUETA" || campos[1].size() != 8 ||
                    campos[1].find_first_not_of("0123456789abcdef") != std::string::npos)
                    return falha(onde + ": etiqueta inválida");
                diario.Etiqueta = std::uint32_t(std::stoul(campos[1], nullptr, 16));
                continue;
            }
            if (!antigo && numero == 4) {
                const auto fonte = campos.size() == 2 && campos[0] == "FONTE" ? Desescapar(campos[1]) : std::nullopt;
                if (!fonte)
                    return falha(onde + ": fonte inválida");
                diario.Fonte = diario.Nomes.Guardar(*fonte, "/");
                continue;
            }
            if (!antigo && campos.size() == 2 && campos[0] == "PASTA" && diario.Itens.empty()) {
                const auto pasta = Desescapar(campos[1]);
                if (!pasta || pasta->find('\0') != std::string::npos)
                    return falha(onde + ": pasta inválida");
                pastas.push_back(diario.Nomes.Pasta(*pasta));
                continue;
            }
            if (campos.size() == 2 && campos[0] == "FIM") {
                if (campos[1] != std::to_string(diario.Itens.size()))
                    return falha(onde + ": número de itens diferente");
                fim = true;
                continue;
            }
            if (campos.size() != 7 || campos[0] != "ITEM" || campos[1].size() != 4 ||
                campos[1].find_first_not_of("01") != std::string::npos)
                return falha(onde + ": item inválido");
            TItem item;
            item.Copiar = campos[1][0] == '1';
            item.AlvoExistia = campos[1][1] == '1';
            item.BackupExistia = campos[1][2] == '1';
            item.BackupPrivado = campos[1][3] == '1';
            std::array<bool, 5> derivado{};
            bool lido = true;
            if (!antigo && campos[2] == "*")
                item.OrigemComum = true;
            else
                lido = LerCampo(campos[2], antigo, pastas, diario.Nomes, item.Origem, derivado[0]) && !derivado[0];
            lido = lido && LerCampo(campos[3], antigo, pastas, diario.Nomes, item.Novo, derivado[1]) &&
                   LerCampo(campos[4], antigo, pastas, diario.Nomes, item.Alvo, derivado[2]) && !derivado[2] &&
                   LerCampo(campos[5], antigo, pastas, diario.Nomes, item.Backup, derivado[3]) &&
                   LerCampo(campos[6], antigo, pastas, diario.Nomes, item.Descarte, derivado[4]);
            if (!lido)
                return falha(onde + ": caminho inválido");
            // "=" exactly where a hidden name is made from the tag; none in the earlier form.
            const bool derivadosCertos = derivado[1] == (item.Copiar && item.Novo.Vazio() && !antigo) &&
                                         derivado[3] == (item.BackupPrivado && item.Backup.Vazio() && !antigo) &&
                                         derivado[4] == (item.BackupExistia && item.Descarte.Vazio() && !antigo);
            // The earlier form spells every name.
            const bool antigoCompleto = !antigo || (!item.Novo.Vazio() && (!item.AlvoExistia || !item.Backup.Vazio()) &&
                                                    (!item.BackupExistia || !item.Descarte.Vazio()));
            if (!derivadosCertos || !antigoCompleto || (item.OrigemComum && diario.Fonte.Vazio()) ||
                !NomesNoLugar(diario, item))
                return falha(onde + ": nomes fora do lugar");
            diario.Itens.push_back(item);
        }
    } catch (const std::exception&) { // a name no file can have
        return falha("linha " + std::to_string(numero) + ": caminho inválido");
    }
    if (numero < (antigo ? 2 : 4) || !fim)
        return falha("incompleto");
    return diario;
}

} // namespace TrocaArquivosDiario
