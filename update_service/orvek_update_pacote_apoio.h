// Routines shared by the package stage's synchronisation and installation
// (orvek_update_pacote.cpp, orvek_update_pacote_instalacao.cpp).
#pragma once

#include <string>
#include <utility>

#include "foundation/manipular_arquivos.h"
#include "foundation/nome_arquivo_seguro.h"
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

// Why a package's names are refused, or "" when they are all plain names.
inline std::string NomesInvalidos(const TVersao_Pacote& P, const std::string& pArquivoZip)
{
    std::string motivo;
    const auto conferir = [&motivo](const char* pCampo, const std::string& pValor) {
        if (!NomeArquivoSimples(pValor))
            motivo += std::string(motivo.empty() ? "" : ", ") + pCampo + " \"" + pValor + "\"";
    };
    conferir("descricao", P.descricao);
    conferir("arquivo", pArquivoZip);
    conferir("arq_versao", P.arq_versao);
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
