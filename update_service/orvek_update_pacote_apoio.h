// Routines shared by the package stage's synchronisation and installation
// (orvek_update_pacote.cpp, orvek_update_pacote_instalacao.cpp).
#pragma once

#include <string>
#include <utility>

#include "foundation/manipular_arquivos.h"
#include "foundation/nome_arquivo_seguro.h"
#include "platform/control_escape.h"
#include "platform/deploy_settings.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"
#include "update_service/api/api_entidades.h"

namespace OrvekUpdatePacoteApoio {

inline constexpr const char* kCrLf = "\r\n";

// True when the file name ends in ".ini" (any letter case).
inline bool TerminaEmIni(const std::string& pArquivo)
{
    const std::string m = orvek::platform::asciiUpper(pArquivo);
    return m.size() >= 4 && m.compare(m.size() - 4, 4, ".INI") == 0;
}

// True when [Seguranca] ChavePublica is set to something.
inline bool ChavePublicaDefinida()
{
    const auto chave = orvek::platform::DeploySettings::optional("Seguranca", "ChavePublica");
    return chave && !orvek::platform::trimmed(*chave).empty();
}

// The native path of a Windows-form file, or the text itself when it has none.
inline std::string Nativo(const std::string& pArquivo)
{
    const auto nativo = orvek::platform::toNativePath(pArquivo);
    return nativo ? nativo->string() : pArquivo;
}

// The widest version the installation row holds (its arq_versao has 7 characters).
inline constexpr std::size_t kDigitosVersaoInstalacao = 7;

// True for a Windows-form absolute folder: a drive ("C:\...") or a share
// ("\\host\..."). The maker's API speaks Windows paths only: a native path
// ("/tmp/x/") or a relative one would be taken where no package belongs.
inline bool CaminhoWindowsAbsoluto(const std::string& pCaminho)
{
    if (pCaminho.size() >= 3 && pCaminho[1] == ':' && (pCaminho[2] == '\\' || pCaminho[2] == '/'))
        return (pCaminho[0] >= 'A' && pCaminho[0] <= 'Z') || (pCaminho[0] >= 'a' && pCaminho[0] <= 'z');
    return pCaminho.rfind("\\\\", 0) == 0;
}

// Why a package is refused before any file is touched, or "" when its names
// are all plain names, its folder a Windows absolute path and its version one
// the installation row can record.
inline std::string NomesInvalidos(const TVersao_Pacote& P, const std::string& pArquivoZip)
{
    std::string motivo;
    const auto recusar = [&motivo](const std::string& pTexto) { motivo += (motivo.empty() ? "" : ", ") + pTexto; };
    const auto conferir = [&recusar](const char* pCampo, const std::string& pValor) {
        if (!NomeArquivoSimples(pValor))
            recusar(std::string(pCampo) + " \"" + orvek::platform::escapeControls(pValor) + "\"");
    };
    conferir("descricao", P.descricao);
    conferir("arquivo", pArquivoZip);
    conferir("arq_versao", P.arq_versao);
    if (!CaminhoWindowsAbsoluto(P.caminho))
        recusar("caminho \"" + orvek::platform::escapeControls(P.caminho) + "\" (não é um caminho absoluto do Windows)");
    if (std::to_string(P.versao).size() > kDigitosVersaoInstalacao)
        recusar("versao " + std::to_string(P.versao) + " (o registro da instalação guarda até 7 caracteres)");
    return motivo;
}

// Deletes the work copies of one package (ZIP, signature, unpack folder) on
// every way out.
class TLimpezaTemp {
public:
    TLimpezaTemp(std::string pZip, std::string pPasta) : FZip(std::move(pZip)), FPasta(std::move(pPasta)) {}
    ~TLimpezaTemp()
    {
        if (!FPasta.empty())
            (void)TManipularArquivos::LimpaArvorePasta(0, FPasta);
        (void)TManipularArquivos::ApagarArquivo(FZip, 1, 0);
        (void)TManipularArquivos::ApagarArquivo(FZip + ".sig", 1, 0);
    }
    TLimpezaTemp(const TLimpezaTemp&) = delete;
    TLimpezaTemp& operator=(const TLimpezaTemp&) = delete;

private:
    std::string FZip, FPasta;
};

} // namespace OrvekUpdatePacoteApoio
