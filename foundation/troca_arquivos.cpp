// The crash-safe swap of new files for old ones: see troca_arquivos.h.
#include "foundation/troca_arquivos.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>

#include "foundation/manipular_arquivos_copia.h"
#include "foundation/troca_arquivos_diario.h"
#include "foundation/troca_arquivos_nomes.h"
#include "platform/file_operations.h"
#include "platform/stop_request.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace {
namespace fs = std::filesystem;
using namespace TrocaArquivosDiario;
using TrocaArquivosNomes::kNenhum;
using TrocaArquivosNomes::TNomesUsados;
using orvek::platform::fileOperations;
using orvek::platform::Status;

const std::string kPrefixo = "[TrocaArquivos] ";
// The caller's texts are Windows-form or native.
const char* const kSeparadores = "\\/";

// What lstat says of a name (not_found when it does not exist), without a
// path object: a run asks it of a few names a file.
fs::file_status Estado(const char* pCaminho)
{
    struct stat st;
    if (::lstat(pCaminho, &st) != 0)
        return fs::file_status(errno == ENOENT || errno == ENOTDIR ? fs::file_type::not_found : fs::file_type::unknown);
    const fs::perms modo = fs::perms(st.st_mode & 07777);
    switch (st.st_mode & S_IFMT) {
    case S_IFREG: return fs::file_status(fs::file_type::regular, modo);
    case S_IFDIR: return fs::file_status(fs::file_type::directory, modo);
    case S_IFLNK: return fs::file_status(fs::file_type::symlink, modo);
    case S_IFIFO: return fs::file_status(fs::file_type::fifo, modo);
    case S_IFSOCK: return fs::file_status(fs::file_type::socket, modo);
    case S_IFBLK: return fs::file_status(fs::file_type::block, modo);
    case S_IFCHR: return fs::file_status(fs::file_type::character, modo);
    default: return fs::file_status(fs::file_type::unknown, modo);
    }
}
fs::file_status Estado(const std::string& pCaminho) { return Estado(pCaminho.c_str()); }

// lstat-style: a dangling link is a name that exists.
bool Existe(const std::string& p) { return fs::exists(Estado(p)); }
bool Existe(const fs::path& p) { return fs::exists(Estado(p.c_str())); }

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

unsigned Modo(const fs::file_status& pStatus) { return static_cast<unsigned>(pStatus.permissions()) & 07777u; }

// Maps the run's Windows-form names as win_path does (exact spelling first,
// then ignoring case), with each folder mapped and listed once: a run of many
// files into one folder stays linear. Each name costs one lstat, whose answer
// comes back in pEstado (not_found for a name that does not exist).
class TResolvedor {
public:
    std::string Nativo(const std::string& pCaminho, fs::file_status& pEstado)
    {
        const std::size_t barra = pCaminho.find_last_of("\\/");
        const std::string nome = barra == std::string::npos ? std::string() : pCaminho.substr(barra + 1);
        if (pCaminho.empty() || pCaminho.front() == '/' || nome.empty() || nome == "." || nome == "..") {
            std::string caminho = ::Nativo(pCaminho).string();
            pEstado = Estado(caminho);
            return caminho;
        }
        TPasta& pasta = Pasta(pCaminho.substr(0, barra + 1));
        std::string exato = pasta.Texto + nome;
        pEstado = Estado(exato);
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
        pEstado = Estado(outro);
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

// A tag for the run's hidden names: random, and different for each run of
// the process. A name it gives that is somehow taken makes its step fail
// (files are created and renamed without replacing), never lose a file.
std::uint32_t EtiquetaNova()
{
    static std::atomic<unsigned> contador{0};
    static const unsigned semente = std::random_device{}();
    return semente ^ (contador.fetch_add(1) * 2654435761u);
}

// "<folder>\a.old" -> "<folder>\a-<n>.old", on the caller's text (either form).
std::string NomeNumerado(const std::string& pNome, std::uint32_t pN)
{
    const std::size_t barra = pNome.find_last_of("\\/");
    const std::size_t ponto = pNome.find_last_of('.');
    const std::string sufixo = "-" + std::to_string(pN);
    if (ponto != std::string::npos && (barra == std::string::npos || ponto > barra + 1))
        return pNome.substr(0, ponto) + sufixo + pNome.substr(ponto);
    return pNome + sufixo;
}

// The folder of a whole native name, with its "/".
std::string_view PastaDe(std::string_view pCaminho) { return pCaminho.substr(0, pCaminho.find_last_of('/') + 1); }
std::string_view NomeDe(std::string_view pCaminho) { return pCaminho.substr(pCaminho.find_last_of('/') + 1); }

std::string Lista(const std::string& pTitulo, const std::vector<std::string>& pNomes)
{
    std::string texto = pTitulo;
    for (const std::string& n : pNomes)
        texto += "\r\n" + n;
    return texto;
}

// Removes the journal once nothing of its run is left to do. Not synced: a
// journal that comes back after a power loss finds its work done, and doing
// it again changes nothing.
Status ApagarDiario(const fs::path& pArquivo)
{
    if (Existe(pArquivo))
        return fileOperations().removeFile(pArquivo);
    return {};
}

// Syncs once each file system that holds one of pPastas.
void SincronizarSistemas(const std::set<std::string>& pPastas)
{
    std::set<dev_t> vistos;
    for (const std::string& pasta : pPastas) {
        struct stat st;
        if (::stat(pasta.c_str(), &st) == 0 && !vistos.insert(st.st_dev).second)
            continue;
        Exigir(fileOperations().syncFileSystem(pasta));
    }
}

// --- undoing and finishing -------------------------------------------------

// Undoes, last item first, whatever steps of the swap are found done (each
// step is a rename, so the names that exist tell); once every one is back,
// sets the phase to "preparo" (from then on a staged file missing means one
// deleted, not one swapped in) and deletes the staged files. Returns the
// targets not put back (empty: all of them).
std::vector<std::string> Desfazer(TDiario& pDiario, const fs::path& pArquivo)
{
    std::vector<std::string> falhas;
    if (pDiario.Fase != TFase::Preparo) {
        for (auto it = pDiario.Itens.rbegin(); it != pDiario.Itens.rend(); ++it) {
            const TItem& i = *it;
            const std::string alvo = NomeAlvo(pDiario, i), novo = NomeNovo(pDiario, i);
            try {
                if (!Existe(novo)) { // the new file went onto the target: take it back
                    if (!Existe(alvo))
                        throw std::runtime_error("nem o arquivo novo nem o alvo existem");
                    Exigir(fileOperations().moveFile(alvo, novo));
                }
                if (i.AlvoExistia && !Existe(alvo))
                    Exigir(fileOperations().moveFile(NomeBackup(pDiario, i), alvo));
                if (const std::string descarte = NomeDescarte(pDiario, i); i.BackupExistia && Existe(descarte))
                    Exigir(fileOperations().moveFile(descarte, NomeBackup(pDiario, i)));
            } catch (const std::exception& e) {
                falhas.push_back(alvo + " (" + e.what() + ")");
            }
        }
        if (!falhas.empty())
            return falhas; // the staged files are still needed to undo the rest later
        try {
            MarcarFase(pArquivo, pDiario, TFase::Preparo);
        } catch (const std::exception& e) {
            return {pArquivo.string() + " (" + e.what() + ")"};
        }
    }
    for (const TItem& i : pDiario.Itens)
        if (const std::string novo = NomeNovo(pDiario, i); Existe(novo) && !fileOperations().removeFile(novo).ok())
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
        // The names are made only for the items that have them.
        if (i.BackupExistia) {
            const std::string descarte = NomeDescarte(pDiario, i);
            if (Existe(descarte) && !fileOperations().removeFile(descarte).ok()) {
                const auto carimbado = orvek::platform::toNativePath(
                    TManipularArquivos::NomeArquivoOldCarimbado(NomeBackup(pDiario, i)));
                if (!carimbado || !fileOperations().moveFile(descarte, *carimbado).ok())
                    falhas.push_back(descarte);
            }
        }
        if (i.BackupPrivado) {
            const std::string backup = NomeBackup(pDiario, i);
            if (Existe(backup) && !fileOperations().removeFile(backup).ok())
                falhas.push_back(backup);
        }
        if (pProcurarNovos) {
            if (const std::string novo = NomeNovo(pDiario, i); Existe(novo) && !fileOperations().removeFile(novo).ok())
                falhas.push_back(novo);
        }
    }
    return falhas;
}

// --- staging ---------------------------------------------------------------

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
void Preparar(const TDiario& pDiario, const TItem& pItem, std::vector<char>& pBuffer)
{
    const unsigned modo = pItem.AlvoExistia ? pItem.ModoAlvo : pItem.ModoOrigem;
    const std::string origem = NomeOrigem(pDiario, pItem), novo = NomeNovo(pDiario, pItem);
    if (pItem.Mover) {
        const Status movido = fileOperations().moveFile(origem, novo);
        if (movido.ok()) {
            if (modo != pItem.ModoOrigem)
                Exigir(fileOperations().setMode(novo, modo));
            return;
        }
        if (movido.code() != std::errc::cross_device_link)
            Exigir(movido);
    }
    CopiarPreparado(origem, novo, modo, pBuffer);
}

enum class TTipo : std::uint8_t { Copia, Descartavel, Preparado, Gerado };

} // namespace

// What the caller gave (its texts, held in the plan's names) and the plan.
struct TTrocaArquivos::TDados {
    struct TEntrada {
        TRef Origem, Alvo, Backup; // as the caller spelled them; Origem empty for the common source
        TTipo Tipo;
    };
    TDiario Plano;
    std::vector<TEntrada> Entradas;
    std::string Fonte; // the caller's text of the generated items' common source
    bool Feito = false;

    std::string Texto(TRef pRef) const { return Plano.Nomes.Caminho(pRef); }
    void Adicionar(const std::string& pOrigem, const std::string& pAlvo, const std::string& pBackup, TTipo pTipo)
    {
        TEntrada e{{}, {}, {}, pTipo};
        TNomes& nomes = Plano.Nomes;
        try {
            if (pTipo != TTipo::Gerado || pOrigem != Fonte)
                e.Origem = nomes.Guardar(pOrigem, kSeparadores);
            e.Alvo = nomes.Guardar(pAlvo, kSeparadores);
            e.Backup = nomes.Guardar(pBackup, kSeparadores);
        } catch (const std::invalid_argument&) {
            e.Alvo = {}; // refused when planned
        }
        Entradas.push_back(e);
    }
};

TTrocaArquivos::TTrocaArquivos(std::string pDiario) : FDiario(std::move(pDiario)), FDados(std::make_unique<TDados>()) {}

TTrocaArquivos::~TTrocaArquivos() = default;

void TTrocaArquivos::Reservar(std::size_t pQuantos) { FDados->Entradas.reserve(pQuantos); }

void TTrocaArquivos::Adicionar(const std::string& pOrigem, const std::string& pAlvo, const std::string& pBackup)
{
    FDados->Adicionar(pOrigem, pAlvo, pBackup, TTipo::Copia);
}

void TTrocaArquivos::AdicionarDescartavel(const std::string& pOrigem, const std::string& pAlvo,
                                          const std::string& pBackup)
{
    FDados->Adicionar(pOrigem, pAlvo, pBackup, TTipo::Descartavel);
}

void TTrocaArquivos::AdicionarGerado(const std::string& pFonte, const std::string& pAlvo, const std::string& pBackup)
{
    if (FDados->Fonte.empty())
        FDados->Fonte = pFonte;
    FDados->Adicionar(pFonte, pAlvo, pBackup, TTipo::Gerado);
}

void TTrocaArquivos::AdicionarPreparado(const std::string& pPreparado, const std::string& pAlvo,
                                        const std::string& pBackup)
{
    FDados->Adicionar(pPreparado, pAlvo, pBackup, TTipo::Preparado);
}

std::vector<std::string> TTrocaArquivos::Backups() const
{
    const TDados& dados = *FDados;
    std::vector<std::string> backups(dados.Entradas.size());
    if (!dados.Feito)
        return backups;
    for (std::size_t k = 0; k < backups.size(); ++k) {
        const TItem& i = dados.Plano.Itens[k];
        if (!i.AlvoExistia || i.BackupPrivado)
            continue;
        const std::string nome = dados.Texto(dados.Entradas[k].Backup);
        backups[k] = i.Numero == 0 ? nome : NomeNumerado(nome, i.Numero);
    }
    return backups;
}

std::string TTrocaArquivos::Executar() { return Executar(TGerador()); }

std::string TTrocaArquivos::Executar(const TGerador& pGerar)
{
    TDados& dados = *FDados;
    TDiario& d = dados.Plano;
    dados.Feito = false;
    d.Itens.clear(); // a plan of an earlier Executar of this object
    d.Fonte = {};
    d.Fase = TFase::Preparo;
    d.FaseNoLugar = false;
    FFalha = {};
    auto passo = [this](TPassoTroca pPasso, std::size_t pItem) {
        FFalha.Passo = pPasso;
        FFalha.Item = pItem;
    };
    fs::path diario;
    std::vector<char> buffer; // for the copies
    // Until the journal of this run exists, a failure only has to delete the staged files.
    auto apagarPreparados = [&]() {
        for (const TDados::TEntrada& e : dados.Entradas)
            if (e.Tipo == TTipo::Preparado)
                if (const auto p = orvek::platform::toNativePath(dados.Texto(e.Origem)); p && Existe(*p))
                    (void)fileOperations().removeFile(*p);
        for (const TItem& i : d.Itens)
            if (const std::string novo = NomeNovo(d, i); i.Copiar && Existe(novo))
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
        d.Etiqueta = EtiquetaNova();
        TResolvedor resolvedor;
        d.Itens.reserve(dados.Entradas.size());
        TNomesUsados usados(d.Nomes, 2 * dados.Entradas.size());
        std::set<std::uint32_t> pastasAlvo;
        for (const TDados::TEntrada& e : dados.Entradas) {
            const std::size_t k = d.Itens.size();
            passo(TPassoTroca::tpParada, k);
            PararSePedido();
            passo(TPassoTroca::tpPlano, k);
            const std::string alvoTexto = dados.Texto(e.Alvo);
            TItem i;
            i.Copiar = e.Tipo != TTipo::Preparado;
            fs::file_status alvo;
            const std::string alvoNativo = resolvedor.Nativo(alvoTexto, alvo);
            if (!CaminhoAceito(alvoNativo))
                throw std::runtime_error(kPrefixo + "Alvo fora da pasta do kit: " + alvoTexto);
            i.Alvo = d.Nomes.GuardarComo(alvoNativo, "/", e.Alvo);
            if (usados.Contem(i.Alvo))
                throw std::runtime_error(kPrefixo + "Alvo repetido na troca: " + alvoTexto);
            std::error_code ec;
            if (fs::is_directory(alvo))
                throw std::runtime_error(kPrefixo + "O alvo é uma pasta: " + alvoTexto);
            if (pastasAlvo.insert(i.Alvo.Pasta).second &&
                !fs::is_directory(std::string(d.Nomes.TextoPasta(i.Alvo.Pasta))))
                throw std::runtime_error(kPrefixo + "Pasta do alvo não encontrada: " + alvoTexto);
            i.AlvoExistia = fs::exists(alvo);
            if (i.AlvoExistia && !fs::is_regular_file(alvo)) { // a link: the mode of what it names
                const fs::file_status destino = fs::status(alvoNativo, ec);
                if (ec)
                    throw std::runtime_error(kPrefixo + "Não foi possível ler o modo de " + alvoTexto + ": " +
                                             ec.message());
                i.ModoAlvo = std::uint16_t(Modo(destino));
            } else if (i.AlvoExistia) {
                i.ModoAlvo = std::uint16_t(Modo(alvo));
            }
            if (e.Tipo == TTipo::Gerado) {
                i.Gerado = true;
                // The run's one source of generated items is mapped and held once.
                const bool comum = e.Origem.Vazio();
                if (!comum || d.Fonte.Vazio()) {
                    const std::string fonte = comum ? dados.Fonte : dados.Texto(e.Origem);
                    const std::string nativa = Nativo(fonte).string();
                    if (!CaminhoAceito(nativa))
                        throw std::runtime_error(kPrefixo + "Arquivo de origem fora da pasta do kit: " + fonte);
                    (comum ? d.Fonte : i.Origem) = d.Nomes.GuardarComo(nativa, "/", e.Origem);
                }
                i.OrigemComum = comum;
            } else {
                fs::file_status estado;
                const std::string origemTexto = dados.Texto(e.Origem);
                const std::string origem = resolvedor.Nativo(origemTexto, estado);
                if (!fs::is_regular_file(estado))
                    throw std::runtime_error(kPrefixo + "Arquivo novo não encontrado: " + origemTexto);
                if (!i.Copiar && !CaminhoAceito(origem))
                    throw std::runtime_error(kPrefixo + "Arquivo preparado fora da pasta do kit: " + origemTexto);
                i.ModoOrigem = std::uint16_t(Modo(estado));
                i.Mover = e.Tipo == TTipo::Descartavel;
                (i.Copiar ? i.Origem : i.Novo) = d.Nomes.GuardarComo(origem, "/", e.Origem);
            }
            d.Itens.push_back(i);
            (void)usados.Inserir(i.Alvo);
        }
        // A source given up by two items is copied by both.
        std::vector<TItem*> movidos;
        for (TItem& i : d.Itens)
            if (i.Mover)
                movidos.push_back(&i);
        auto origemDe = [&](const TItem* i) {
            return std::pair(d.Nomes.TextoPasta(i->Origem.Pasta), d.Nomes.Nome(i->Origem));
        };
        std::sort(movidos.begin(), movidos.end(),
                  [&](const TItem* a, const TItem* b) { return origemDe(a) < origemDe(b); });
        for (std::size_t k = 1; k < movidos.size(); ++k)
            if (origemDe(movidos[k]) == origemDe(movidos[k - 1]))
                movidos[k]->Mover = movidos[k - 1]->Mover = false;
        for (std::size_t k = 0; k < d.Itens.size(); ++k) {
            TItem& i = d.Itens[k];
            const TDados::TEntrada& e = dados.Entradas[k];
            passo(TPassoTroca::tpPlano, k);
            if (!i.Copiar && usados.Contem(i.Novo))
                throw std::runtime_error(kPrefixo + "Arquivo preparado é também um alvo: " + dados.Texto(e.Origem));
            if (!i.AlvoExistia)
                continue;
            const std::string pedido = dados.Texto(e.Backup);
            if (orvek::platform::trimmed(pedido).empty()) {
                i.BackupPrivado = true; // the hidden name the tag gives
                continue;
            }
            std::string nome = pedido;
            fs::file_status estado;
            std::string backup = resolvedor.Nativo(nome, estado);
            while (usados.Contem(PastaDe(backup), NomeDe(backup))) {
                nome = NomeNumerado(pedido, ++i.Numero);
                backup = resolvedor.Nativo(nome, estado);
            }
            if (!CaminhoAceito(backup))
                throw std::runtime_error(kPrefixo + "Backup fora da pasta do kit: " + pedido);
            if (fs::is_directory(estado))
                throw std::runtime_error(kPrefixo + "O backup é uma pasta: " + nome);
            i.BackupExistia = fs::exists(estado);
            i.Backup = d.Nomes.GuardarComo(backup, "/", e.Backup);
            (void)usados.Inserir(i.Backup);
        }
    } catch (const std::exception& e) {
        apagarPreparados();
        return e.what();
    }

    // Preparo: from the journal's first write on, a kill is recovered from it.
    bool marcandoTroca = false;
    try {
        passo(TPassoTroca::tpDiario, 0);
        GravarDiario(diario, d, false); // made durable with the staged files
        for (std::size_t k = 0; k < d.Itens.size(); ++k) {
            const TItem& i = d.Itens[k];
            passo(TPassoTroca::tpParada, k);
            PararSePedido();
            passo(TPassoTroca::tpPreparo, k);
            if (i.Copiar && !i.Gerado)
                Preparar(d, i, buffer);
            else if (!i.Copiar && i.AlvoExistia)
                Exigir(fileOperations().setMode(NomeNovo(d, i), i.ModoAlvo));
        }
        // The items whose files pGerar writes: listed only when others are mixed in.
        std::vector<std::size_t> gerados;
        const bool todosGerados = std::all_of(d.Itens.begin(), d.Itens.end(), [](const TItem& i) { return i.Gerado; });
        if (!todosGerados)
            for (std::size_t k = 0; k < d.Itens.size(); ++k)
                if (d.Itens[k].Gerado)
                    gerados.push_back(k);
        if (!d.Itens.empty() && (todosGerados || !gerados.empty())) {
            const std::size_t primeiro = todosGerados ? 0 : gerados.front();
            passo(TPassoTroca::tpPreparo, primeiro);
            if (!pGerar)
                throw std::runtime_error(kPrefixo + "Nada gera os arquivos novos de " + NomeAlvo(d, d.Itens[primeiro]));
            const std::string erro = pGerar([&](std::size_t n) {
                const TItem& i = d.Itens[todosGerados ? n : gerados.at(n)];
                return TNovoGerado{NomeNovo(d, i), i.AlvoExistia ? i.ModoAlvo : 0u};
            });
            if (!erro.empty())
                throw std::runtime_error(erro);
        }
        passo(TPassoTroca::tpDiario, 0);
        // The journal's folder and the staged names' (a prepared file is staged beside its target too).
        std::set<std::uint32_t> pastasAlvo;
        for (const TItem& i : d.Itens)
            pastasAlvo.insert(i.Alvo.Pasta);
        std::set<std::string> pastas{diario.parent_path().string()};
        for (std::uint32_t p : pastasAlvo)
            pastas.insert(std::string(d.Nomes.TextoPasta(p)));
        SincronizarSistemas(pastas);
        marcandoTroca = true;
        MarcarFase(diario, d, TFase::Troca);
    } catch (const std::exception& e) {
        const std::string erro = std::string(e.what()).rfind(kPrefixo, 0) == 0 ? e.what() : kPrefixo + e.what();
        if (!marcandoTroca) {
            apagarPreparados();
            if (Existe(diario))
                (void)fileOperations().removeFile(diario);
            return erro;
        }
        // The phase "troca" may have reached the disk: the journal goes
        // first, or the staged files stay for the next Recuperar (a journal
        // in "troca" whose staged files are gone would read as swapped in).
        if (const Status s = ApagarDiario(diario); !s.ok())
            return erro + "\r\n" + s.message();
        apagarPreparados();
        return erro;
    }

    // Troca: three renames an item, none of which replaces a file.
    try {
        std::set<std::uint32_t> pastas;
        for (std::size_t k = 0; k < d.Itens.size(); ++k) {
            const TItem& i = d.Itens[k];
            passo(TPassoTroca::tpParada, k);
            PararSePedido();
            const std::string alvo = NomeAlvo(d, i);
            const std::string backup = i.AlvoExistia ? NomeBackup(d, i) : std::string();
            passo(TPassoTroca::tpDescarte, k);
            if (i.BackupExistia)
                Exigir(fileOperations().moveFile(backup, NomeDescarte(d, i)));
            passo(TPassoTroca::tpBackup, k);
            if (i.AlvoExistia)
                Exigir(fileOperations().moveFile(alvo, backup));
            passo(TPassoTroca::tpTroca, k);
            Exigir(fileOperations().moveFile(NomeNovo(d, i), alvo));
            pastas.insert(i.Alvo.Pasta);
            if (!i.Backup.Vazio())
                pastas.insert(i.Backup.Pasta);
        }
        passo(TPassoTroca::tpDiario, 0);
        for (std::uint32_t pasta : pastas)
            Exigir(fileOperations().syncPath(std::string(d.Nomes.TextoPasta(pasta))));
        MarcarFase(diario, d, TFase::Feito);
    } catch (const std::exception& e) {
        d.Fase = TFase::Troca;
        const std::vector<std::string> falhas = Desfazer(d, diario);
        FFalha.Restaurado = falhas.empty();
        if (!falhas.empty())
            return kPrefixo + e.what() + "\r\n" + Lista("Arquivos não restaurados:", falhas);
        (void)ApagarDiario(diario);
        return kPrefixo + e.what();
    }

    // Feito: the new files are in place whatever happens now; what is left
    // undone here is finished by the next Recuperar.
    FFalha = {};
    dados.Feito = true;
    if (Concluir(d, false).empty())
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
        std::optional<TDiario> d = LerDiario(diario, motivo);
        if (!d) {
            const fs::path invalido = diario.string() + ".invalido";
            if (Existe(invalido))
                (void)fileOperations().removeFile(invalido);
            (void)fileOperations().moveFile(diario, invalido);
            return kPrefixo + "Diário de troca inválido (" + motivo + "), guardado como " + invalido.string();
        }
        const std::vector<std::string> falhas = d->Fase == TFase::Feito ? Concluir(*d) : Desfazer(*d, diario);
        if (!falhas.empty())
            return Lista(kPrefixo + "Troca interrompida não recuperada (" + pDiario + "):", falhas);
        Exigir(ApagarDiario(diario));
        return "";
    } catch (const std::exception& e) {
        return kPrefixo + "Troca interrompida não recuperada (" + pDiario + "): " + e.what();
    }
}
