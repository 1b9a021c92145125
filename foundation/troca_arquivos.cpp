// The crash-safe swap of new files for old ones: see troca_arquivos.h.
#include "foundation/troca_arquivos.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "foundation/manipular_arquivos_copia.h"
#include "platform/file_operations.h"
#include "platform/stop_request.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace {
namespace fs = std::filesystem;
using orvek::platform::fileOperations;
using orvek::platform::Status;

const std::string kPrefixo = "[TrocaArquivos] ";
const std::string kCabecalho = "ORVEK-TROCA 1";
// A journal is a few lines per file; anything near this is not one of ours.
constexpr std::uintmax_t kMaxDiario = 256u << 20;
constexpr std::size_t kMaxLinha = 64u << 10;

enum class TFase { Preparo, Troca, Feito };

const char* NomeFase(TFase pFase)
{
    switch (pFase) {
    case TFase::Preparo: return "preparo";
    case TFase::Troca: return "troca";
    case TFase::Feito: return "feito";
    }
    return "";
}

// One item with every name it uses, native and normal (kept as text: a run
// holds every item at once, and a path object costs its parts again). Origem
// is empty for an item the caller staged; Descarte is empty unless BackupExistia.
struct TItem {
    bool Copiar = false;        // the run stages Novo from Origem
    bool AlvoExistia = false;   // Alvo existed when the run began
    bool BackupExistia = false; // an older file held Backup (it goes to Descarte)
    bool BackupPrivado = false; // Backup is a hidden name, deleted when done
    bool Mover = false;         // Origem may be renamed to Novo (not written down: a rollback only deletes Novo)
    bool OrigemComum = false;   // Origem is the run's TDiario::Fonte (held once, written out in full)
    unsigned ModoAlvo = 0;      // the mode of Alvo when the run began (AlvoExistia)
    std::uint32_t TagNovo = 0;  // when Novo is empty, the staged name is NomeOculto(Alvo, TagNovo, "novo")
    std::string Origem, Novo, Alvo, Backup, Descarte;
};

// The folder of a normal native path ("/a/b" -> "/a").
std::string Pai(const std::string& pCaminho)
{
    const std::size_t barra = pCaminho.find_last_of('/');
    if (barra == std::string::npos)
        return std::string();
    return barra == 0 ? std::string("/") : pCaminho.substr(0, barra);
}

struct TDiario {
    TFase Fase = TFase::Preparo;
    std::vector<TItem> Itens;
    std::string Fonte; // the source of the items marked OrigemComum
};

// lstat-style: a dangling link is a name that exists.
bool Existe(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A stop asked of the service is answered between two files: the run is
// undone as after any failure (a recovery, by contrast, always goes to its end).
void PararSePedido()
{
    if (orvek::platform::stopRequested())
        throw std::runtime_error(kPrefixo + "Troca interrompida: foi pedido que o serviço pare");
}

void Exigir(const Status& s)
{
    if (!s.ok())
        throw std::runtime_error(s.message());
}

fs::path Nativo(const std::string& pCaminho)
{
    const auto nativo = orvek::platform::toNativePath(pCaminho);
    if (!nativo)
        throw std::runtime_error(kPrefixo + "Caminho inválido: \"" + pCaminho + "\"");
    return nativo->lexically_normal();
}

// Maps the run's Windows-form names as win_path does (exact spelling first,
// then ignoring case), with each folder mapped and listed once: a run of many
// files into one folder stays linear. Each name costs one lstat, whose answer
// comes back in pEstado (not_found for a name that does not exist).
class TResolvedor {
public:
    std::string Nativo(const std::string& pCaminho, fs::file_status& pEstado)
    {
        std::error_code ec;
        const std::size_t barra = pCaminho.find_last_of("\\/");
        const std::string nome = barra == std::string::npos ? std::string() : pCaminho.substr(barra + 1);
        if (pCaminho.empty() || pCaminho.front() == '/' || nome.empty() || nome == "." || nome == "..") {
            std::string caminho = ::Nativo(pCaminho).string();
            pEstado = fs::symlink_status(caminho, ec);
            return caminho;
        }
        TPasta& pasta = Pasta(pCaminho.substr(0, barra + 1));
        std::string exato = pasta.Texto + nome;
        pEstado = fs::symlink_status(exato, ec);
        if (fs::exists(pEstado))
            return exato;
        if (!pasta.Listada) {
            std::error_code ec;
            for (fs::directory_iterator it(pasta.Caminho, ec), fim; !ec && it != fim; it.increment(ec)) {
                const std::string achado = it->path().filename().string();
                pasta.Nomes.push_back({Hash(achado), std::uint32_t(pasta.Texto_nomes.size())});
                pasta.Texto_nomes.append(achado).push_back('\0');
            }
            // Stable: among names of one spelling ignoring case, the first one listed wins.
            std::stable_sort(pasta.Nomes.begin(), pasta.Nomes.end(),
                             [](const TNome& a, const TNome& b) { return a.Hash < b.Hash; });
            pasta.Texto_nomes.shrink_to_fit();
            pasta.Nomes.shrink_to_fit();
            pasta.Listada = true;
        }
        const std::size_t hash = Hash(nome);
        const std::string chave = orvek::platform::asciiUpper(nome);
        const char* achado = nullptr;
        for (auto it = std::lower_bound(pasta.Nomes.begin(), pasta.Nomes.end(), hash,
                                        [](const TNome& a, std::size_t h) { return a.Hash < h; });
             it != pasta.Nomes.end() && it->Hash == hash && achado == nullptr; ++it)
            if (orvek::platform::asciiUpper(pasta.Texto_nomes.c_str() + it->Inicio) == chave)
                achado = pasta.Texto_nomes.c_str() + it->Inicio;
        if (achado == nullptr)
            return exato;
        std::string outro = pasta.Texto + achado;
        pEstado = fs::symlink_status(outro, ec);
        return outro;
    }

private:
    // The folder's names, listed once: each as spelled in one text, found by
    // the hash of its upper-cased spelling (a few dozen bytes a name).
    struct TNome {
        std::size_t Hash;
        std::uint32_t Inicio; // in Texto_nomes, up to a NUL
    };
    static std::size_t Hash(const std::string& pNome) { return std::hash<std::string>{}(orvek::platform::asciiUpper(pNome)); }
    struct TPasta {
        fs::path Caminho;
        std::string Texto; // Caminho + "/"
        bool Listada = false;
        std::vector<TNome> Nomes; // by Hash
        std::string Texto_nomes;
    };
    TPasta& Pasta(const std::string& pTexto)
    {
        auto it = FPastas.find(pTexto);
        if (it == FPastas.end()) {
            fs::path caminho = ::Nativo(pTexto);
            std::string texto = caminho.string();
            if (texto.empty() || texto.back() != '/')
                texto += '/';
            it = FPastas.emplace(pTexto, TPasta{std::move(caminho), std::move(texto), false, {}, {}}).first;
        }
        return it->second;
    }
    std::map<std::string, TPasta> FPastas;
};

// A path every name of a run must be: absolute, without "." or "..", and
// below the mapped drives.
bool CaminhoAceito(const fs::path& p)
{
    if (!p.is_absolute() || !p.has_filename())
        return false;
    for (const fs::path& parte : p)
        if (parte == "." || parte == "..")
            return false;
    const fs::path raiz = orvek::platform::orvekRoot().lexically_normal();
    const fs::path relativo = p.lexically_relative(raiz);
    return !relativo.empty() && *relativo.begin() != "..";
}

// The hidden name ".<name>.<tag>.<tipo>" beside pAlvo.
std::string NomeOculto(const std::string& pAlvo, std::uint32_t pTag, const char* pTipo)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", unsigned(pTag));
    const std::size_t barra = pAlvo.find_last_of('/');
    std::string nome;
    nome.reserve(pAlvo.size() + 15 + std::strlen(pTipo));
    nome.append(pAlvo, 0, barra + 1).append(".").append(pAlvo, barra + 1).append(".").append(tag).append(".").append(pTipo);
    return nome;
}

// A tag whose hidden name beside pAlvo does not exist.
std::uint32_t TagLivre(const std::string& pAlvo, const char* pTipo)
{
    static std::atomic<unsigned> contador{0};
    static const unsigned semente = std::random_device{}();
    for (;;) {
        const std::uint32_t n = semente ^ (contador.fetch_add(1) * 2654435761u);
        if (!Existe(NomeOculto(pAlvo, n, pTipo)))
            return n;
    }
}

// A hidden name beside pAlvo that does not exist: ".<name>.<tag>.<tipo>".
std::string NomeOculto(const std::string& pAlvo, const char* pTipo)
{
    return NomeOculto(pAlvo, TagLivre(pAlvo, pTipo), pTipo);
}

// The item's staged name: held in full only when it was not made from the
// target (a journal read back, a file the caller staged), so a plan of many
// files holds each target's path once.
std::string NomeNovo(const TItem& pItem)
{
    return pItem.Novo.empty() ? NomeOculto(pItem.Alvo, pItem.TagNovo, "novo") : pItem.Novo;
}

// "<folder>\a.old" -> "<folder>\a-<n>.old", on the caller's text (either form).
std::string NomeNumerado(const std::string& pNome, int pN)
{
    const std::size_t barra = pNome.find_last_of("\\/");
    const std::size_t ponto = pNome.find_last_of('.');
    const std::string sufixo = "-" + std::to_string(pN);
    if (ponto != std::string::npos && (barra == std::string::npos || ponto > barra + 1))
        return pNome.substr(0, ponto) + sufixo + pNome.substr(ponto);
    return pNome + sufixo;
}

std::string Chave(const std::string& p) { return orvek::platform::asciiUpper(p); }

// The names a run takes (targets and backups), found ignoring case. Holds a
// hash and a pointer to each name (the plan's own text), not a copy: a run of
// many files keeps each name once.
class TNomesUsados {
public:
    bool Contem(const std::string& pNome) const
    {
        const std::string chave = Chave(pNome);
        auto [de, ate] = FNomes.equal_range(std::hash<std::string>{}(chave));
        for (auto it = de; it != ate; ++it)
            if (Chave(*it->second) == chave)
                return true;
        return false;
    }
    // False when the name was taken already. pNome must outlive this object.
    bool Inserir(const std::string& pNome)
    {
        if (Contem(pNome))
            return false;
        FNomes.emplace(std::hash<std::string>{}(Chave(pNome)), &pNome);
        return true;
    }
    void Reservar(std::size_t pQuantos) { FNomes.reserve(pQuantos); }

private:
    std::unordered_multimap<std::size_t, const std::string*> FNomes;
};

// --- the journal file ------------------------------------------------------

std::string Escapar(const std::string& pTexto)
{
    if (pTexto.find_first_of("\\\t\n\r") == std::string::npos)
        return pTexto;
    std::string r;
    for (char c : pTexto) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '\t': r += "\\t"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        default: r += c;
        }
    }
    return r;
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

// The journal's text, handed to pEscrever in pieces of about 64 KiB: a run of
// many files never holds its whole journal in memory.
template <typename F>
void TextoDiario(const TDiario& pDiario, F&& pEscrever)
{
    constexpr std::size_t kBloco = 64u << 10;
    std::string texto = kCabecalho + "\nFASE\t" + NomeFase(pDiario.Fase) + "\n";
    texto.reserve(kBloco + 8192);
    for (const TItem& i : pDiario.Itens) {
        texto += "ITEM\t";
        texto += i.Copiar ? '1' : '0';
        texto += i.AlvoExistia ? '1' : '0';
        texto += i.BackupExistia ? '1' : '0';
        texto += i.BackupPrivado ? '1' : '0';
        const std::string novo = NomeNovo(i);
        for (const std::string* p : {i.OrigemComum ? &pDiario.Fonte : &i.Origem, &novo, &i.Alvo, &i.Backup, &i.Descarte}) {
            texto += '\t';
            texto += Escapar(*p);
        }
        texto += "\n";
        if (texto.size() >= kBloco) {
            pEscrever(texto);
            texto.clear();
        }
    }
    texto += "FIM\t" + std::to_string(pDiario.Itens.size()) + "\n";
    pEscrever(texto);
}

fs::path Temporario(const fs::path& pDiario) { return pDiario.string() + ".gravando"; }

// Replaces the journal in one step, durably: a reader sees the old or the new one.
void GravarDiario(const fs::path& pArquivo, const TDiario& pDiario)
{
    const fs::path temp = Temporario(pArquivo);
    if (Existe(temp))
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
    if (s.ok())
        s = fileOperations().syncPath(temp);
    if (s.ok())
        s = fileOperations().replaceFile(temp, pArquivo);
    if (!s.ok()) {
        (void)fileOperations().removeFile(temp);
        Exigir(s);
    }
    Exigir(fileOperations().syncPath(pArquivo.parent_path()));
}

// Reads a journal; an error text when it is not one that GravarDiario wrote.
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
    std::string linha;
    int numero = 0;
    bool fim = false, fase = false;
    while (std::getline(in, linha)) {
        ++numero;
        const std::string onde = "linha " + std::to_string(numero);
        if (fim || linha.size() > kMaxLinha) {
            pErro = onde + ": inesperada";
            return std::nullopt;
        }
        if (numero == 1) {
            if (linha != kCabecalho) {
                pErro = "cabeçalho desconhecido";
                return std::nullopt;
            }
            continue;
        }
        const std::vector<std::string> campos = Campos(linha);
        if (numero == 2) {
            if (campos.size() != 2 || campos[0] != "FASE") {
                pErro = onde + ": fase ausente";
                return std::nullopt;
            }
            bool conhecida = false;
            for (TFase f : {TFase::Preparo, TFase::Troca, TFase::Feito})
                if (campos[1] == NomeFase(f)) {
                    diario.Fase = f;
                    conhecida = true;
                }
            if (!conhecida) {
                pErro = onde + ": fase desconhecida \"" + campos[1] + "\"";
                return std::nullopt;
            }
            fase = true;
            continue;
        }
        if (campos.size() == 2 && campos[0] == "FIM") {
            if (campos[1] != std::to_string(diario.Itens.size())) {
                pErro = onde + ": número de itens diferente";
                return std::nullopt;
            }
            fim = true;
            continue;
        }
        if (campos.size() != 7 || campos[0] != "ITEM" || campos[1].size() != 4 ||
            campos[1].find_first_not_of("01") != std::string::npos) {
            pErro = onde + ": item inválido";
            return std::nullopt;
        }
        TItem item;
        item.Copiar = campos[1][0] == '1';
        item.AlvoExistia = campos[1][1] == '1';
        item.BackupExistia = campos[1][2] == '1';
        item.BackupPrivado = campos[1][3] == '1';
        std::array<std::string*, 5> caminhos{&item.Origem, &item.Novo, &item.Alvo, &item.Backup, &item.Descarte};
        for (std::size_t k = 0; k < caminhos.size(); ++k) {
            const auto texto = Desescapar(campos[2 + k]);
            if (!texto) {
                pErro = onde + ": caminho inválido";
                return std::nullopt;
            }
            *caminhos[k] = *texto;
        }
        // Only renames among the run's own names: each one where the run puts it.
        const bool precisaBackup = item.AlvoExistia;
        const bool valido =
            CaminhoAceito(item.Alvo) && CaminhoAceito(item.Novo) &&
            (!item.Copiar || CaminhoAceito(item.Origem)) &&
            (!item.Copiar || Pai(item.Novo) == Pai(item.Alvo)) &&
            (precisaBackup ? CaminhoAceito(item.Backup) : item.Backup.empty()) &&
            (!item.BackupPrivado || (precisaBackup && Pai(item.Backup) == Pai(item.Alvo))) &&
            (item.BackupExistia ? precisaBackup && CaminhoAceito(item.Descarte) &&
                                      Pai(item.Descarte) == Pai(item.Backup)
                                : item.Descarte.empty());
        if (!valido) {
            pErro = onde + ": nomes fora do lugar";
            return std::nullopt;
        }
        diario.Itens.push_back(std::move(item));
    }
    if (!fase || !fim) {
        pErro = "incompleto";
        return std::nullopt;
    }
    return diario;
}

// --- undoing and finishing -------------------------------------------------

// Undoes, last item first, whatever steps of the swap are found done (each
// step is a rename, so the names that exist tell), then deletes the staged
// files. Returns the targets not put back (empty: all of them).
std::vector<std::string> Desfazer(const TDiario& pDiario)
{
    std::vector<std::string> falhas;
    for (auto it = pDiario.Itens.rbegin(); it != pDiario.Itens.rend(); ++it) {
        const TItem& i = *it;
        try {
            if (pDiario.Fase != TFase::Preparo) {
                if (!Existe(NomeNovo(i))) { // the new file went onto the target: take it back
                    if (!Existe(i.Alvo))
                        throw std::runtime_error("nem o arquivo novo nem o alvo existem");
                    Exigir(fileOperations().moveFile(i.Alvo, NomeNovo(i)));
                }
                if (i.AlvoExistia && !Existe(i.Alvo))
                    Exigir(fileOperations().moveFile(i.Backup, i.Alvo));
                if (i.BackupExistia && Existe(i.Descarte))
                    Exigir(fileOperations().moveFile(i.Descarte, i.Backup));
            }
        } catch (const std::exception& e) {
            falhas.push_back(i.Alvo + " (" + e.what() + ")");
        }
    }
    if (!falhas.empty())
        return falhas; // the staged files are still needed to undo the rest later
    for (const TItem& i : pDiario.Itens)
        if (const std::string novo = NomeNovo(i); Existe(novo) && !fileOperations().removeFile(novo).ok())
            falhas.push_back(novo + " (arquivo preparado não apagado)");
    return falhas;
}

// The swap is complete: deletes the older backups set aside and the private
// names. An older backup that cannot be deleted keeps its stamped name.
// pProcurarNovos: also deletes a staged name still found (a run that has just
// swapped every item knows there is none).
std::vector<std::string> Concluir(const TDiario& pDiario, bool pProcurarNovos = true)
{
    std::vector<std::string> falhas;
    for (const TItem& i : pDiario.Itens) {
        if (i.BackupExistia && Existe(i.Descarte) && !fileOperations().removeFile(i.Descarte).ok()) {
            const auto carimbado = orvek::platform::toNativePath(
                TManipularArquivos::NomeArquivoOldCarimbado(i.Backup));
            if (!carimbado || !fileOperations().moveFile(i.Descarte, *carimbado).ok())
                falhas.push_back(i.Descarte);
        }
        if (i.BackupPrivado && Existe(i.Backup) && !fileOperations().removeFile(i.Backup).ok())
            falhas.push_back(i.Backup);
        if (pProcurarNovos) {
            if (const std::string novo = NomeNovo(i); Existe(novo) && !fileOperations().removeFile(novo).ok())
                falhas.push_back(novo);
        }
    }
    return falhas;
}

std::string Lista(const std::string& pTitulo, const std::vector<std::string>& pNomes)
{
    std::string texto = pTitulo;
    for (const std::string& n : pNomes)
        texto += "\r\n" + n;
    return texto;
}

// Removes the journal once nothing of its run is left to do.
Status ApagarDiario(const fs::path& pArquivo)
{
    if (Existe(pArquivo))
        if (Status s = fileOperations().removeFile(pArquivo); !s.ok())
            return s;
    return fileOperations().syncPath(pArquivo.parent_path());
}

// --- staging ---------------------------------------------------------------

unsigned Modo(const fs::file_status& pStatus) { return static_cast<unsigned>(pStatus.permissions()) & 07777u; }

// Copies pOrigem to the new name pNovo (mode pModo, pOrigem's modification
// time) through pBuffer. Made durable with the others afterwards (one sync of
// the file system, not one per file). A partial copy is left for the caller's
// clean-up.
void CopiarPreparado(const std::string& pOrigem, const std::string& pNovo, unsigned pModo, std::vector<char>& pBuffer)
{
    std::ifstream in(pOrigem, std::ios::binary);
    if (!in)
        throw std::runtime_error(kPrefixo + "Não foi possível ler \"" + pOrigem + "\"");
    auto out = fileOperations().createFile(pNovo, pModo);
    Exigir(out.status());
    pBuffer.resize(256u << 10);
    while (in) {
        in.read(pBuffer.data(), std::streamsize(pBuffer.size()));
        if (in.gcount() > 0)
            Exigir(out.value()->write(pBuffer.data(), std::size_t(in.gcount())));
    }
    if (in.bad())
        throw std::runtime_error(kPrefixo + "Não foi possível ler \"" + pOrigem + "\"");
    Exigir(out.value()->close());
    const auto quando = std::chrono::file_clock::to_sys(fs::last_write_time(pOrigem));
    Exigir(fileOperations().setModificationTime(
        pNovo, std::chrono::time_point_cast<std::chrono::system_clock::duration>(quando)));
}

// Stages the new file of pItem under its hidden name: a source the caller
// gave up is renamed there (it keeps its time; it takes the target's mode),
// unless it lies on another file system; any other source is copied.
void Preparar(const TItem& pItem, unsigned pModoOrigem, std::vector<char>& pBuffer)
{
    const unsigned modo = pItem.AlvoExistia ? pItem.ModoAlvo : pModoOrigem;
    if (pItem.Mover) {
        const Status movido = fileOperations().moveFile(pItem.Origem, NomeNovo(pItem));
        if (movido.ok()) {
            if (modo != pModoOrigem)
                Exigir(fileOperations().setMode(NomeNovo(pItem), modo));
            return;
        }
        if (movido.code() != std::errc::cross_device_link)
            Exigir(movido);
    }
    CopiarPreparado(pItem.Origem, NomeNovo(pItem), modo, pBuffer);
}

} // namespace

TTrocaArquivos::TTrocaArquivos(std::string pDiario) : FDiario(std::move(pDiario)) {}

void TTrocaArquivos::Adicionar(const std::string& pOrigem, const std::string& pAlvo, const std::string& pBackup)
{
    FEntradas.push_back({pOrigem, pAlvo, pBackup, false, false});
}

void TTrocaArquivos::AdicionarDescartavel(const std::string& pOrigem, const std::string& pAlvo,
                                          const std::string& pBackup)
{
    FEntradas.push_back({pOrigem, pAlvo, pBackup, false, true});
}

void TTrocaArquivos::AdicionarGerado(const std::string& pFonte, const std::string& pAlvo, const std::string& pBackup)
{
    if (FFonte.empty())
        FFonte = pFonte;
    FEntradas.push_back({pFonte == FFonte ? std::string() : pFonte, pAlvo, pBackup, false, false, true});
}

void TTrocaArquivos::AdicionarPreparado(const std::string& pPreparado, const std::string& pAlvo,
                                        const std::string& pBackup)
{
    FEntradas.push_back({pPreparado, pAlvo, pBackup, true, false});
}

std::string TTrocaArquivos::Executar() { return Executar(TGerador()); }

std::string TTrocaArquivos::Executar(const TGerador& pGerar)
{
    FQuantos = FEntradas.size();
    FBackups.assign(FQuantos, "");
    FFalha = {};
    auto passo = [this](TPassoTroca pPasso, std::size_t pItem) {
        FFalha.Passo = pPasso;
        FFalha.Item = pItem;
    };
    std::optional<TDiario> plano;
    fs::path diario;
    std::vector<unsigned> modosOrigem; // per item: the mode its new file had when planned
    std::vector<char> buffer;          // for the copies
    // Until the journal of this run exists, a failure only has to delete the staged files.
    auto apagarPreparados = [&]() {
        for (const TEntrada& e : FEntradas)
            if (e.Preparado)
                if (const auto p = orvek::platform::toNativePath(e.Origem); p && Existe(*p))
                    (void)fileOperations().removeFile(*p);
        if (plano)
            for (const TItem& i : plano->Itens)
                if (const std::string novo = NomeNovo(i); i.Copiar && Existe(novo))
                    (void)fileOperations().removeFile(novo);
    };
    try {
        passo(TPassoTroca::tpDiario, 0);
        diario = Nativo(FDiario);
        if (!CaminhoAceito(diario))
            throw std::runtime_error(kPrefixo + "Diário fora da pasta do kit: " + FDiario);
        if (Existe(diario) || Existe(Temporario(diario)))
            if (const std::string erro = Recuperar(FDiario); !erro.empty())
                throw std::runtime_error(erro);

        // The plan: every name of the run, checked before anything is touched.
        TResolvedor resolvedor;
        TDiario d;
        d.Itens.reserve(FEntradas.size());
        TNomesUsados usados; // points into d.Itens, reserved above: its items never move
        usados.Reservar(2 * FEntradas.size());
        std::set<std::string> pastasAlvo;
        modosOrigem.reserve(FEntradas.size());
        for (TEntrada& e : FEntradas) {
            passo(TPassoTroca::tpParada, d.Itens.size());
            PararSePedido();
            passo(TPassoTroca::tpPlano, d.Itens.size());
            TItem i;
            i.Copiar = !e.Preparado;
            fs::file_status alvo;
            i.Alvo = resolvedor.Nativo(e.Alvo, alvo);
            if (!CaminhoAceito(i.Alvo))
                throw std::runtime_error(kPrefixo + "Alvo fora da pasta do kit: " + e.Alvo);
            if (usados.Contem(i.Alvo))
                throw std::runtime_error(kPrefixo + "Alvo repetido na troca: " + e.Alvo);
            std::error_code ec;
            if (fs::is_directory(alvo))
                throw std::runtime_error(kPrefixo + "O alvo é uma pasta: " + e.Alvo);
            if (const std::string pasta = Pai(i.Alvo); !pastasAlvo.count(pasta)) {
                if (!fs::is_directory(pasta))
                    throw std::runtime_error(kPrefixo + "Pasta do alvo não encontrada: " + e.Alvo);
                pastasAlvo.insert(pasta);
            }
            i.AlvoExistia = fs::exists(alvo);
            if (i.AlvoExistia && !fs::is_regular_file(alvo)) { // a link: the mode of what it names
                const fs::file_status destino = fs::status(i.Alvo, ec);
                if (ec)
                    throw std::runtime_error(kPrefixo + "Não foi possível ler o modo de " + e.Alvo + ": " + ec.message());
                i.ModoAlvo = Modo(destino);
            } else if (i.AlvoExistia) {
                i.ModoAlvo = Modo(alvo);
            }
            if (e.Gerado) {
                // The run's one source of generated items is held once.
                const std::string& fonte = e.Origem.empty() ? FFonte : e.Origem;
                if (d.Fonte.empty() && fonte == FFonte) {
                    d.Fonte = Nativo(FFonte).string();
                    if (!CaminhoAceito(d.Fonte))
                        throw std::runtime_error(kPrefixo + "Arquivo de origem fora da pasta do kit: " + FFonte);
                }
                if (fonte == FFonte) {
                    i.OrigemComum = true;
                } else {
                    i.Origem = Nativo(fonte).string();
                    if (!CaminhoAceito(i.Origem))
                        throw std::runtime_error(kPrefixo + "Arquivo de origem fora da pasta do kit: " + fonte);
                }
                modosOrigem.push_back(0);
                d.Itens.push_back(std::move(i));
                (void)usados.Inserir(d.Itens.back().Alvo);
                e.Origem = std::string(); // consumed: each name is held once
                e.Alvo = std::string();
                continue;
            }
            fs::file_status estado;
            std::string origem = resolvedor.Nativo(e.Origem, estado);
            if (!fs::is_regular_file(estado))
                throw std::runtime_error(kPrefixo + "Arquivo novo não encontrado: " + e.Origem);
            if (!i.Copiar && !CaminhoAceito(origem))
                throw std::runtime_error(kPrefixo + "Arquivo preparado fora da pasta do kit: " + e.Origem);
            modosOrigem.push_back(Modo(estado));
            i.Mover = i.Copiar && e.Mover;
            (i.Copiar ? i.Origem : i.Novo) = std::move(origem);
            d.Itens.push_back(std::move(i));
            (void)usados.Inserir(d.Itens.back().Alvo);
        }
        // A source given up by two items is copied by both.
        std::vector<TItem*> movidos;
        for (TItem& i : d.Itens)
            if (i.Mover)
                movidos.push_back(&i);
        std::sort(movidos.begin(), movidos.end(), [](const TItem* a, const TItem* b) { return a->Origem < b->Origem; });
        for (std::size_t k = 1; k < movidos.size(); ++k)
            if (movidos[k]->Origem == movidos[k - 1]->Origem)
                movidos[k]->Mover = movidos[k - 1]->Mover = false;
        for (std::size_t k = 0; k < d.Itens.size(); ++k) {
            TItem& i = d.Itens[k];
            TEntrada& e = FEntradas[k];
            passo(TPassoTroca::tpPlano, k);
            if (i.Copiar)
                i.TagNovo = TagLivre(i.Alvo, "novo");
            else if (usados.Contem(i.Novo))
                throw std::runtime_error(kPrefixo + "Arquivo preparado é também um alvo: " + e.Origem);
            if (!i.AlvoExistia)
                continue;
            if (orvek::platform::trimmed(e.Backup).empty()) {
                i.Backup = NomeOculto(i.Alvo, "anterior");
                i.BackupPrivado = true;
                continue;
            }
            std::string nome = e.Backup;
            fs::file_status estado;
            std::string backup = resolvedor.Nativo(nome, estado);
            for (int n = 1; usados.Contem(backup); ++n) {
                nome = NomeNumerado(e.Backup, n);
                backup = resolvedor.Nativo(nome, estado);
            }
            if (!CaminhoAceito(backup))
                throw std::runtime_error(kPrefixo + "Backup fora da pasta do kit: " + e.Backup);
            if (fs::is_directory(estado))
                throw std::runtime_error(kPrefixo + "O backup é uma pasta: " + nome);
            i.BackupExistia = fs::exists(estado);
            i.Backup = std::move(backup);
            (void)usados.Inserir(i.Backup);
            if (i.BackupExistia)
                i.Descarte = NomeOculto(i.Backup, "descarte");
            if (e.Gerado && nome == e.Backup)
                FBackups[k] = std::move(e.Backup); // consumed
            else
                FBackups[k] = nome;
        }
        plano = std::move(d);
        // Generated entries are consumed: their texts are in the plan now.
        if (std::all_of(FEntradas.begin(), FEntradas.end(), [](const TEntrada& e) { return e.Gerado; })) {
            FQuantos = FEntradas.size();
            FEntradas = {};
        }
    } catch (const std::exception& e) {
        apagarPreparados();
        FBackups.assign(FQuantos, "");
        return e.what();
    }

    // Preparo: from the journal's first write on, a kill is recovered from it.
    std::vector<std::size_t> gerados; // the items whose files pGerar writes
    try {
        passo(TPassoTroca::tpDiario, 0);
        GravarDiario(diario, *plano);
        for (std::size_t k = 0; k < plano->Itens.size(); ++k) {
            const TItem& i = plano->Itens[k];
            passo(TPassoTroca::tpParada, k);
            PararSePedido();
            passo(TPassoTroca::tpPreparo, k);
            if (FEntradas.empty() || FEntradas[k].Gerado)
                gerados.push_back(k);
            else if (i.Copiar)
                Preparar(i, modosOrigem[k], buffer);
            else if (i.AlvoExistia)
                Exigir(fileOperations().setMode(i.Novo, i.ModoAlvo));
        }
        if (!gerados.empty()) {
            passo(TPassoTroca::tpPreparo, gerados.front());
            if (!pGerar)
                throw std::runtime_error(kPrefixo + "Nada gera os arquivos novos de " + plano->Itens[gerados.front()].Alvo);
            const std::string erro = pGerar([&](std::size_t n) {
                const TItem& i = plano->Itens[gerados.at(n)];
                return TNovoGerado{NomeNovo(i), i.AlvoExistia ? i.ModoAlvo : 0u};
            });
            if (!erro.empty())
                throw std::runtime_error(erro);
        }
        passo(TPassoTroca::tpDiario, 0);
        std::set<std::string> pastas;
        for (const TItem& i : plano->Itens)
            pastas.insert(Pai(i.Alvo)); // the staged name's folder (a prepared file is staged there too)
        for (const std::string& pasta : pastas)
            Exigir(fileOperations().syncFileSystem(pasta));
        plano->Fase = TFase::Troca;
        GravarDiario(diario, *plano);
    } catch (const std::exception& e) {
        apagarPreparados();
        if (Existe(diario))
            (void)fileOperations().removeFile(diario);
        FBackups.assign(FQuantos, "");
        return std::string(e.what()).rfind(kPrefixo, 0) == 0 ? e.what() : kPrefixo + e.what();
    }

    // Troca: three renames an item, none of which replaces a file.
    try {
        std::set<std::string> pastas;
        for (std::size_t k = 0; k < plano->Itens.size(); ++k) {
            const TItem& i = plano->Itens[k];
            passo(TPassoTroca::tpParada, k);
            PararSePedido();
            passo(TPassoTroca::tpDescarte, k);
            if (i.BackupExistia)
                Exigir(fileOperations().moveFile(i.Backup, i.Descarte));
            passo(TPassoTroca::tpBackup, k);
            if (i.AlvoExistia)
                Exigir(fileOperations().moveFile(i.Alvo, i.Backup));
            passo(TPassoTroca::tpTroca, k);
            Exigir(fileOperations().moveFile(NomeNovo(i), i.Alvo));
            pastas.insert(Pai(i.Alvo));
            pastas.insert(Pai(i.Backup));
        }
        passo(TPassoTroca::tpDiario, 0);
        for (const std::string& pasta : pastas)
            if (!pasta.empty())
                Exigir(fileOperations().syncPath(pasta));
        plano->Fase = TFase::Feito;
        GravarDiario(diario, *plano);
    } catch (const std::exception& e) {
        plano->Fase = TFase::Troca;
        const std::vector<std::string> falhas = Desfazer(*plano);
        FBackups.assign(FQuantos, "");
        FFalha.Restaurado = falhas.empty();
        if (!falhas.empty())
            return kPrefixo + e.what() + "\r\n" + Lista("Arquivos não restaurados:", falhas);
        (void)ApagarDiario(diario);
        return kPrefixo + e.what();
    }

    // Feito: the new files are in place whatever happens now; what is left
    // undone here is finished by the next Recuperar.
    FFalha = {};
    if (Concluir(*plano, false).empty())
        (void)ApagarDiario(diario);
    return "";
}

std::string TTrocaArquivos::Recuperar(const std::string& pDiario)
{
    try {
        const fs::path diario = Nativo(pDiario);
        const fs::path temp = Temporario(diario);
        // A journal being written when the run stopped: the old one (if any) stands.
        if (Existe(temp))
            Exigir(fileOperations().removeFile(temp));
        if (!Existe(diario))
            return "";
        std::string motivo;
        const std::optional<TDiario> d = LerDiario(diario, motivo);
        if (!d) {
            const fs::path invalido = diario.string() + ".invalido";
            if (Existe(invalido))
                (void)fileOperations().removeFile(invalido);
            (void)fileOperations().moveFile(diario, invalido);
            return kPrefixo + "Diário de troca inválido (" + motivo + "), guardado como " + invalido.string();
        }
        const std::vector<std::string> falhas = d->Fase == TFase::Feito ? Concluir(*d) : Desfazer(*d);
        if (!falhas.empty())
            return Lista(kPrefixo + "Troca interrompida não recuperada (" + pDiario + "):", falhas);
        Exigir(ApagarDiario(diario));
        return "";
    } catch (const std::exception& e) {
        return kPrefixo + "Troca interrompida não recuperada (" + pDiario + "): " + e.what();
    }
}
