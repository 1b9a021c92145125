// TReferencia: an entity member that refers to another entity of the maker's
// server model, read and written through this holder, loaded on first read
// where a loader is set.
#pragma once

#include <functional>
#include <optional>
#include <utility>

template <class T>
class TReferencia {
public:
    // Gives the referenced entity, or nullopt when there is none.
    using TCarregador = std::function<std::optional<T>()>;

    // The referenced entity; nullptr for an empty reference. The first read of
    // a reference that was never set asks the loader, when one is set, once; a
    // loader that raises passes its error on and is asked again at the next
    // read. Blocks for as long as the loader does.
    const T* Valor()
    {
        if (FCarregador) {
            std::optional<T> carregado = FCarregador();
            FCarregador = nullptr;
            FValor = std::move(carregado);
        }
        return FValor ? &*FValor : nullptr;
    }

    // What the reference holds now, without loading. Does no IO.
    const T* ValorCarregado() const { return FValor ? &*FValor : nullptr; }
    // True while a loader waits for the first read.
    bool Pendente() const { return static_cast<bool>(FCarregador); }

    // Sets the referenced entity (nullopt: empty); a pending loader is dropped.
    void Definir(std::optional<T> pValor)
    {
        FCarregador = nullptr;
        FValor = std::move(pValor);
    }

    // Makes the reference load on its first read; what it held is dropped.
    void DefinirCarregador(TCarregador pCarregador)
    {
        FValor.reset();
        FCarregador = std::move(pCarregador);
    }

    // Compares what the two hold now; loaders are not compared.
    bool operator==(const TReferencia& pOutra) const { return FValor == pOutra.FValor; }

private:
    std::optional<T> FValor;
    TCarregador FCarregador;
};
