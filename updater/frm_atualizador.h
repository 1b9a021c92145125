// TFrmAtualizador: the whole run of the updater, chosen by its command line:
// without arguments the maintenance run (self-update, retirement of the old
// service, moving the legacy settings keys, installing and starting the kit's
// two services); with the five scrambled words of today the update of the
// named service.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The four restored words 2 to 5 of an accepted command line.
struct TLinhaComando {
    std::string NomeSistema, VersaoApp, NomeServico, ExeServico;
};

class TFrmAtualizador {
public:
    static constexpr const char* kPastaKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";
    static constexpr const char* kServicoAntigo = "OrvekSistemasUpdate";
    static constexpr const char* kExeServicoAntigo = "C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateServico.exe";
    static constexpr const char* kServico = "OrvekSistemasUpdateService";
    static constexpr const char* kExeServico = "C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe";
    static constexpr const char* kServicoFila = "OrvekFiscalFila";
    static constexpr const char* kExeServicoFila = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\OrvekFiscalServico.exe";

    // Exit codes of the program.
    static constexpr int kSaidaOk = 0;
    static constexpr int kSaidaFalha = 1;

    // FormCreate: runs the program for pArgumentos (without the program's own
    // name); pPrograma is the running program's full path. No arguments: the
    // five maintenance steps (a successful self-update ends the run after the
    // first). Five or more: the update of the named service when the command
    // line is accepted (AceitarLinhaComando). A refused command line (one to
    // four words, another day's...) changes nothing and leaves one log line
    // saying why. Raises what
    // RemoverServicoAntigo and MigrarCaminhosIni raise; the other steps log
    // their errors with mail and the run goes on. Returns the exit code:
    // kSaidaFalha when the self-update or the update of the named service
    // failed (it logged why with mail), else kSaidaOk. Blocks.
    static int FormCreate(const std::vector<std::string>& pArgumentos, const std::string& pPrograma);

    // Words 2 to 5 restored, when word 1 restores to pHoje (dd/mm/yyyy) and
    // word 2 to "Orvek_Update" or "Orvek_Update13"; words after the fifth are
    // ignored. nullopt otherwise: fewer than five words, or an empty one among
    // the five (an empty word, or one restored to an empty text, makes the
    // line short); pMotivo, when given, then says why. Reads the scrambler key
    // of the deployment settings.
    static std::optional<TLinhaComando> AceitarLinhaComando(const std::vector<std::string>& pArgumentos,
                                                            const std::string& pHoje, std::string* pMotivo = nullptr);

    // The five maintenance steps; see the .cpp for each one's rule.
    // AtualizaVersaoAPP: True when the self-update replaced the kit; sets
    // *pFalhou (when given) when it failed.
    static bool AtualizaVersaoAPP(const std::string& pPrograma, bool* pFalhou = nullptr);
    static void RemoverServicoAntigo();
    static void MigrarCaminhosIni();
    static void InstalaIniciaService();
    static void InstalaIniciaDLLFila();
};
