// The compact names of a swap run: see troca_arquivos_nomes.h.
#include "foundation/troca_arquivos_nomes.h"

#include <cstring>
#include <stdexcept>

#include "platform/text_case.h"

namespace TrocaArquivosNomes {

// Stores paths as pairs of 32-bit numbers and answers whether a path is already taken, ignoring
// case. TNomes splits a path into a folder, indexed by its exact text, and a bare name copied into
// fixed-size blocks; Nome and Caminho turn a reference back into text. TNomesUsados holds only
// hashes and references, so the TNomes it points to must outlive it, and a name must be stored
// there before Inserir can take its reference.
std::uint32_t TNomes::Pasta(std::string_view pTexto)
{
    // A run's names are mostly in one folder: the last one is kept at hand.
    if (FUltima != kNenhum && FPastas[FUltima] == pTexto)
        return FUltima;
    const std::string texto(pTexto);
    if (auto it = FIndice.find(texto); it != FIndice.end())
        return FUltima = it->second;
    const auto pasta = std::uint32_t(FPastas.size());
    // An existing key keeps its class and the proposed number is dropped, so classes stay dense:
    // "C:\APP\" and "C:\app\" become folders 0 and 1, both of class 0.
    const auto classe = FIndiceClasse.emplace(orvek::platform::asciiUpper(texto), std::uint32_t(FIndiceClasse.size()));
    FPastas.push_back(texto);
    FClasses.push_back(classe.first->second);
    FIndice.emplace(texto, pasta);
    return FUltima = pasta;
}

std::uint32_t TNomes::ClasseDe(std::string_view pTexto) const
{
    if (FUltima != kNenhum && FPastas[FUltima] == pTexto)
        return FClasses[FUltima];
    const auto it = FIndiceClasse.find(orvek::platform::asciiUpper(std::string(pTexto)));
    return it == FIndiceClasse.end() ? kNenhum : it->second;
}

std::uint32_t TNomes::GuardarNome(std::string_view pNome)
{
    // Nome finds the end of a name by its NUL, so one inside would cut the name short.
    if (pNome.size() > kMaxNome || pNome.find('\0') != std::string_view::npos)
        throw std::invalid_argument("nome de arquivo inválido (" + std::to_string(pNome.size()) + " bytes)");
    // FUsado starts at kBloco, so the first name allocates a block. A name never straddles two
    // blocks, and the longest, 4097 bytes with its NUL, fits a new one.
    if (FUsado + pNome.size() + 1 > kBloco) {
        FBlocos.push_back(std::make_unique<char[]>(kBloco));
        FUsado = 0;
    }
    char* destino = FBlocos.back().get() + FUsado;
    std::memcpy(destino, pNome.data(), pNome.size());
    destino[pNome.size()] = '\0';
    // Offset 10 in the second block gives 65536 + 10 = 65546, which Nome splits back by division
    // and remainder.
    const auto posicao = std::uint32_t((FBlocos.size() - 1) * kBloco + FUsado);
    FUsado += pNome.size() + 1;
    return posicao;
}

TRef TNomes::Guardar(std::uint32_t pPasta, std::string_view pNome) { return {pPasta, GuardarNome(pNome)}; }

TRef TNomes::GuardarComo(std::string_view pCaminho, const char* pSeparadores, TRef pParecido)
{
    if (pCaminho.empty())
        return {};
    const std::size_t barra = pCaminho.find_last_of(pSeparadores);
    // For "C:\APP\x.exe" the last separator is at 6, so the name starts at 7 and the folder keeps
    // its separator.
    const std::size_t inicio = barra == std::string_view::npos ? 0 : barra + 1;
    const std::uint32_t pasta = Pasta(pCaminho.substr(0, inicio));
    const std::string_view nome = pCaminho.substr(inicio);
    if (!pParecido.Vazio() && Nome(pParecido) == nome)
        return {pasta, pParecido.Posicao};
    return Guardar(pasta, nome);
}

TRef TNomes::Guardar(std::string_view pCaminho, const char* pSeparadores)
{
    return GuardarComo(pCaminho, pSeparadores, TRef{});
}

std::string_view TNomes::Nome(TRef pRef) const
{
    if (pRef.Vazio())
        return {};
    // Blocks stay where they are when FBlocos grows, so the view lasts as long as this object's
    // blocks.
    return FBlocos[pRef.Posicao / kBloco].get() + pRef.Posicao % kBloco;
}

std::string TNomes::Caminho(TRef pRef) const
{
    if (pRef.Vazio())
        return std::string();
    const std::string_view nome = Nome(pRef);
    std::string caminho;
    caminho.reserve(FPastas[pRef.Pasta].size() + nome.size());
    return caminho.append(FPastas[pRef.Pasta]).append(nome);
}

TNomesUsados::TNomesUsados(const TNomes& pNomes, std::size_t pMaximo) : FNomes(&pNomes)
{
    std::size_t tamanho = 16;
    // A power of two lets a mask replace the modulo; 100 names need 134 slots and get 256.
    while (tamanho < pMaximo + pMaximo / 3 + 1)
        tamanho *= 2;
    FTabela.resize(tamanho);
}

std::uint32_t TNomesUsados::Hash(std::uint32_t pClasse, std::string_view pNome)
{
    std::uint32_t h = 2166136261u ^ pClasse;
    for (char c : pNome) {
        // Letters hash in upper case, so spellings differing only in ASCII case start at the same
        // slot.
        h ^= std::uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        h *= 16777619u;
    }
    return h;
}

bool TNomesUsados::Contem(std::string_view pPasta, std::string_view pNome) const
{
    const std::uint32_t classe = Nomes().ClasseDe(pPasta);
    return classe != kNenhum && Contem(classe, pNome);
}

bool TNomesUsados::Contem(std::uint32_t pClasse, std::string_view pNome) const
{
    const std::uint32_t hash = Hash(pClasse, pNome);
    const std::size_t mascara = FTabela.size() - 1;
    // Nothing is ever removed, so the first empty slot proves absence; Inserir keeps a quarter of
    // the slots free, which ends the loop.
    for (std::size_t k = hash & mascara;; k = (k + 1) & mascara) {
        const TSlot& slot = FTabela[k];
        if (slot.Ref.Vazio())
            return false;
        if (slot.Hash == hash && Nomes().Classe(slot.Ref.Pasta) == pClasse &&
            orvek::platform::equalsIgnoringCase(Nomes().Nome(slot.Ref), pNome))
            return true;
    }
}

bool TNomesUsados::Inserir(TRef pRef)
{
    const std::uint32_t classe = Nomes().Classe(pRef.Pasta);
    const std::string_view nome = Nomes().Nome(pRef);
    if (Contem(classe, nome))
        return false;
    if (4 * (FOcupados + 1) > 3 * FTabela.size()) { // more names than announced: twice the room
        std::vector<TSlot> antiga(2 * FTabela.size());
        // The stored hashes are placed again under the wider mask, without reading the names.
        antiga.swap(FTabela);
        for (const TSlot& slot : antiga)
            if (!slot.Ref.Vazio())
                Colocar(slot);
    }
    Colocar({Hash(classe, nome), pRef});
    ++FOcupados;
    return true;
}

// Does not look for duplicates: Inserir has already checked and made room.
void TNomesUsados::Colocar(const TSlot& pSlot)
{
    const std::size_t mascara = FTabela.size() - 1;
    std::size_t k = pSlot.Hash & mascara;
    while (!FTabela[k].Ref.Vazio())
        k = (k + 1) & mascara;
    FTabela[k] = pSlot;
}

} // namespace TrocaArquivosNomes
