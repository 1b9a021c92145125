// The names of one swap run (troca_arquivos.cpp), held compactly: each folder
// once, each bare name once, in blocks, so that a run of many files keeps a
// few bytes a name beyond the name itself, whatever its folder's length. And
// the set of names a run takes, found ignoring case. Internal to the swap
// engine; no IO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace TrocaArquivosNomes {

constexpr std::uint32_t kNenhum = 0xffffffffu;

// A name: a folder (its index) and a bare name (its place in the blocks).
struct TRef {
    std::uint32_t Pasta = kNenhum;
    std::uint32_t Posicao = 0;
    bool Vazio() const { return Pasta == kNenhum; }
};

class TNomes {
public:
    // The longest bare name held (a file name is at most 255 bytes here).
    static constexpr std::size_t kMaxNome = 4096;

    // pCaminho split after its last character of pSeparadores: the folder
    // text (with that separator; "" when there is none) and the bare name.
    // Raises std::invalid_argument for a name longer than kMaxNome or holding
    // a NUL. "" gives the empty reference.
    TRef Guardar(std::string_view pCaminho, const char* pSeparadores);
    // As Guardar, reusing pParecido's bare name when it is the same text.
    TRef GuardarComo(std::string_view pCaminho, const char* pSeparadores, TRef pParecido);
    // pNome in the folder pPasta.
    TRef Guardar(std::uint32_t pPasta, std::string_view pNome);

    // The folder's index (added when new).
    std::uint32_t Pasta(std::string_view pTexto);
    std::string_view TextoPasta(std::uint32_t pPasta) const { return FPastas[pPasta]; }
    std::size_t Pastas() const { return FPastas.size(); }
    // Folders whose texts differ only in case share a class.
    std::uint32_t Classe(std::uint32_t pPasta) const { return FClasses[pPasta]; }
    // The class of a folder text, kNenhum when no folder held has it.
    std::uint32_t ClasseDe(std::string_view pTexto) const;

    std::string_view Nome(TRef pRef) const;
    // Folder and name ("" for the empty reference).
    std::string Caminho(TRef pRef) const;

private:
    static constexpr std::size_t kBloco = 64u << 10;
    std::uint32_t GuardarNome(std::string_view pNome);

    std::vector<std::string> FPastas;
    std::vector<std::uint32_t> FClasses;
    std::unordered_map<std::string, std::uint32_t> FIndice;       // folder text -> folder
    std::unordered_map<std::string, std::uint32_t> FIndiceClasse; // upper-cased text -> class
    std::vector<std::unique_ptr<char[]>> FBlocos; // names, each followed by a NUL
    std::size_t FUsado = kBloco;                  // in the last block
    std::uint32_t FUltima = kNenhum;              // the folder looked up last
};

// The names a run takes (targets and backups), found ignoring case, in an
// open table of (hash, reference): 12 bytes a slot, sized for the run at once.
class TNomesUsados {
public:
    TNomesUsados(const TNomes& pNomes, std::size_t pMaximo);

    bool Contem(TRef pRef) const { return Contem(Nomes().Classe(pRef.Pasta), Nomes().Nome(pRef)); }
    // A name not held (its folder's text and bare name).
    bool Contem(std::string_view pPasta, std::string_view pNome) const;
    // False when the name was taken already.
    bool Inserir(TRef pRef);

private:
    struct TSlot {
        std::uint32_t Hash = 0;
        TRef Ref;
    };
    const TNomes& Nomes() const { return *FNomes; }
    bool Contem(std::uint32_t pClasse, std::string_view pNome) const;
    void Colocar(const TSlot& pSlot);
    static std::uint32_t Hash(std::uint32_t pClasse, std::string_view pNome);

    const TNomes* FNomes;
    std::vector<TSlot> FTabela;
    std::size_t FOcupados = 0;
};

} // namespace TrocaArquivosNomes
