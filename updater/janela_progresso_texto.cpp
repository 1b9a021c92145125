// TJanelaProgressoTexto: see janela_progresso_texto.h.
#include "updater/janela_progresso_texto.h"

#include <csignal>
#include <cstdio>

#include "foundation/robo_log.h"

namespace {

// Shows progress as lines on stderr and keeps them until Fechar joins them into one log entry.
// Mostrar swaps in a handler for SIGINT and SIGTERM and Fechar puts the earlier ones back. The
// flag and the saved handlers belong to the whole process, not to one form.
volatile std::sig_atomic_t g_cancelar = 0;
void (*g_anteriorInt)(int) = SIG_DFL;
void (*g_anteriorTerm)(int) = SIG_DFL;

// Only sets a flag, since little else is allowed in a signal handler; Cancelada reads it later.
extern "C" void AoSinal(int) { g_cancelar = 1; }

} // namespace

TJanelaProgressoTexto::~TJanelaProgressoTexto() { Fechar(); }

void TJanelaProgressoTexto::Mostrar(const std::string& pTitulo)
{
    // A second call must not save AoSinal itself as the earlier handler, or Fechar could not
    // restore the real one.
    if (FMostrada)
        return;
    FMostrada = true;
    g_cancelar = 0;
    g_anteriorInt = std::signal(SIGINT, AoSinal);
    g_anteriorTerm = std::signal(SIGTERM, AoSinal);
    Escrever(pTitulo);
}

void TJanelaProgressoTexto::DefinirStatus(const std::string& pTexto)
{
    // The byte count moves with every block; a line per block would flood stderr.
    const std::string inicio = pTexto.substr(0, pTexto.find(" | "));
    if (inicio == FUltimoInicio)
        return;
    FUltimoInicio = inicio;
    Escrever(pTexto);
}

void TJanelaProgressoTexto::Mensagem(const std::string& pTexto)
{
    std::fprintf(stderr, "%s\n", pTexto.c_str());
    std::fflush(stderr);
    TRoboLog::GerarLogErro(pTexto, TTipoLog::tmNormal);
}

bool TJanelaProgressoTexto::Cancelada() { return FMostrada && g_cancelar != 0; }

void TJanelaProgressoTexto::Fechar()
{
    if (!FMostrada)
        return;
    FMostrada = false;
    std::signal(SIGINT, g_anteriorInt);
    std::signal(SIGTERM, g_anteriorTerm);
    std::string texto;
    // The break goes between lines only: two lines "a" and "b" become "a\r\nb".
    for (const auto& linha : FLinhas)
        texto += (texto.empty() ? "" : "\r\n") + linha;
    FLinhas.clear();
    if (!texto.empty())
        TRoboLog::GerarLogErro(texto, TTipoLog::tmNormal);
}

void TJanelaProgressoTexto::Escrever(const std::string& pLinha)
{
    std::fprintf(stderr, "%s\n", pLinha.c_str());
    std::fflush(stderr);
    FLinhas.push_back(pLinha);
}
