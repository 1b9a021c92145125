// ScopedTemposServico: service control without its pauses for one test; every
// pause is counted instead of slept. Restores the previous waits at the end.
#pragma once

#include <chrono>
#include <memory>

#include "foundation/manipular_servicos.h"

namespace orvek::testing {

class ScopedTemposServico {
public:
    explicit ScopedTemposServico(std::chrono::seconds esperaServico = std::chrono::seconds(30),
                                 std::chrono::seconds limiteComando = std::chrono::seconds(90))
        : m_pausas(std::make_shared<std::chrono::milliseconds>(0))
    {
        TTemposServico tempos;
        tempos.LeituraEstado = std::chrono::milliseconds(0);
        tempos.EsperaServico = esperaServico;
        tempos.LimiteComando = limiteComando;
        tempos.Esperar = [pausas = m_pausas](std::chrono::milliseconds ms) { *pausas += ms; };
        m_anteriores = TManipularServicos::DefinirTempos(tempos);
    }
    ~ScopedTemposServico() { TManipularServicos::DefinirTempos(m_anteriores); }
    ScopedTemposServico(const ScopedTemposServico&) = delete;
    ScopedTemposServico& operator=(const ScopedTemposServico&) = delete;

    // The pauses asked for so far.
    std::chrono::milliseconds pausas() const { return *m_pausas; }

private:
    std::shared_ptr<std::chrono::milliseconds> m_pausas;
    TTemposServico m_anteriores;
};

} // namespace orvek::testing
