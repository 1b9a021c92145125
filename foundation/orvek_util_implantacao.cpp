// TOrvekUtil: the deployment check a program runs at its start; see
// orvek_util_implantacao.h.
#include "foundation/orvek_util_implantacao.h"

#include <unistd.h>

#include <filesystem>

#include "foundation/orvek_util_criptografia.h"
#include "platform/win_path.h"

namespace TOrvekUtil {
namespace {

std::string Onde(const TConfiguracaoExigida& pExigida)
{
    return "[" + std::string(pExigida.Secao) + "] " + pExigida.Chave;
}

// The problems of the file, each naming its section and key once, the file
// named once, in the first: a malformed file reads as a short list, not as the
// same path before every key.
void NomearArquivoUmaVez(std::vector<std::string>& pProblemas)
{
    const std::string arquivo = "\"" + orvek::platform::DeploySettings::nativePath().string() + "\": ";
    for (std::string& problema : pProblemas)
        if (problema.rfind(arquivo, 0) == 0)
            problema.erase(0, arquivo.size());
    if (!pProblemas.empty())
        pProblemas.front() = "arquivo de implantação " + arquivo + pProblemas.front();
}

bool EnderecoHttp(const std::string& pValor)
{
    return (pValor.rfind("http://", 0) == 0 && pValor.size() > 7) ||
           (pValor.rfind("https://", 0) == 0 && pValor.size() > 8);
}

} // namespace

std::vector<std::string> VerificarImplantacao(const std::vector<TConfiguracaoExigida>& pExigidas,
                                              const std::vector<std::string>& pPastasGravaveis)
{
    std::vector<std::string> problemas;
    const std::filesystem::path arquivo = orvek::platform::DeploySettings::nativePath();
    std::error_code ec;
    if (!std::filesystem::exists(arquivo, ec))
        return {"arquivo de implantação \"" + arquivo.string() + "\" não encontrado"};

    // The scrambler key first: every stored secret of the station depends on it.
    if (auto chave = TOrvekUtil::ChaveCriptografia(); !chave)
        problemas.push_back(chave.status().message());
    for (const TConfiguracaoExigida& exigida : pExigidas) {
        const auto valor = orvek::platform::DeploySettings::optional(exigida.Secao, exigida.Chave);
        if (!valor) {
            if (exigida.Formato != TFormatoConfiguracao::fcArquivoOpcional)
                problemas.push_back(Onde(exigida) + " não informada");
            continue;
        }
        if (exigida.Formato == TFormatoConfiguracao::fcEndereco && !EnderecoHttp(*valor))
            problemas.push_back(Onde(exigida) + " deve ser um endereço http:// ou https://");
        if (exigida.Formato == TFormatoConfiguracao::fcArquivoOpcional) {
            const auto nativo = orvek::platform::toNativePath(*valor);
            if (!nativo || !std::filesystem::is_regular_file(*nativo, ec))
                problemas.push_back(Onde(exigida) + ": arquivo \"" + *valor + "\" não encontrado");
        }
    }
    NomearArquivoUmaVez(problemas);
    for (const std::string& pasta : pPastasGravaveis) {
        const auto nativa = orvek::platform::toNativePath(pasta);
        if (!nativa || !std::filesystem::is_directory(*nativa, ec) || ::access(nativa->c_str(), W_OK | X_OK) != 0)
            problemas.push_back("a pasta \"" + (nativa ? nativa->string() : pasta) +
                                "\" não existe ou não pode ser gravada");
    }
    return problemas;
}

} // namespace TOrvekUtil
