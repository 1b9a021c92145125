// The plan of one swap run (troca_arquivos.cpp) and its journal on disk: the
// items with every name they use, how the journal is written, read back and
// given its next phase. Internal to the swap engine.
//
// The journal ("ORVEK-TROCA 2"), one line each, fields split by tabs, texts
// with \ tab CR LF escaped:
//   FASE <phase, padded to 7>   at a fixed place, rewritten in place
//   ETIQUETA <8 hex digits>     the run's tag, in its hidden names
//   FONTE <path>                the source of the generated items ("" if none)
//   PASTA <folder>              the folders, numbered from 0 in order
//   ITEM <flags> <origem> <novo> <alvo> <backup> <descarte>
//   FIM <number of items>
// A name is "<folder number>:<bare name>", "" for none, "=" for the hidden
// name the tag gives (".<alvo>.<tag>.novo", ".<alvo>.<tag>.anterior",
// ".<backup>.<tag>.descarte"), and an origem "*" is FONTE. A journal of the
// earlier form "ORVEK-TROCA 1" (every name a whole path) is still read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/troca_arquivos_nomes.h"

namespace TrocaArquivosDiario {

using TrocaArquivosNomes::TNomes;
using TrocaArquivosNomes::TRef;

enum class TFase { Preparo, Troca, Feito };

// One item with every name it uses (native). An empty Novo, Descarte or
// private Backup is the hidden name made from the run's tag.
struct TItem {
    bool Copiar : 1 = false;        // the run stages Novo from Origem
    bool AlvoExistia : 1 = false;   // Alvo existed when the run began
    bool BackupExistia : 1 = false; // an older file held Backup (it goes to Descarte)
    bool BackupPrivado : 1 = false; // Backup is a hidden name, deleted when done
    bool Mover : 1 = false;         // Origem may be renamed to Novo (not written down: a rollback only deletes Novo)
    bool OrigemComum : 1 = false;   // Origem is the plan's Fonte
    bool Gerado : 1 = false;        // the caller writes Novo (not written down)
    std::uint16_t ModoAlvo = 0;     // the mode of Alvo when the run began (AlvoExistia)
    std::uint16_t ModoOrigem = 0;   // the mode of Origem when planned (not written down)
    std::uint32_t Numero = 0;       // the backup took the caller's name + "-<n>" (not written down)
    TRef Origem, Novo, Alvo, Backup, Descarte;
};

struct TDiario {
    TFase Fase = TFase::Preparo;
    bool FaseNoLugar = false; // the file on disk has the phase at its fixed place
    std::uint32_t Etiqueta = 0;
    TNomes Nomes;
    TRef Fonte;
    std::vector<TItem> Itens;
};

// Whole native names of an item ("" where it has none).
std::string NomeOrigem(const TDiario& pDiario, const TItem& pItem);
std::string NomeNovo(const TDiario& pDiario, const TItem& pItem);
std::string NomeBackup(const TDiario& pDiario, const TItem& pItem);
std::string NomeDescarte(const TDiario& pDiario, const TItem& pItem);
std::string NomeAlvo(const TDiario& pDiario, const TItem& pItem);

// A path every name of a run must be: absolute, without "." or "..", and
// below the mapped drives.
bool CaminhoAceito(const std::string& pCaminho);

std::filesystem::path Temporario(const std::filesystem::path& pDiario);

// Writes the journal (to a temporary name, then renamed over pArquivo, so a
// reader sees a whole journal or none). pDuravel: synced, with its folder;
// otherwise the caller syncs the file system before relying on it. Raises
// std::runtime_error.
void GravarDiario(const std::filesystem::path& pArquivo, TDiario& pDiario, bool pDuravel);

// Sets the journal's phase durably: in place when the file has it at its
// fixed place, otherwise by writing it whole. Raises std::runtime_error
// (pDiario.Fase then unchanged, the file's phase unknown).
void MarcarFase(const std::filesystem::path& pArquivo, TDiario& pDiario, TFase pFase);

// Reads a journal; nullopt and pErro when it is not one that GravarDiario
// wrote (or of the earlier form): a bad header, phase, line, count, escape,
// or a name out of its place.
std::optional<TDiario> LerDiario(const std::filesystem::path& pArquivo, std::string& pErro);

} // namespace TrocaArquivosDiario
