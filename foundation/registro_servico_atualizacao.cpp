// The record of a kit update's service and backups: see registro_servico_atualizacao.h.
#include "foundation/registro_servico_atualizacao.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/nome_arquivo_seguro.h"
#include "platform/file_operations.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace {
namespace fs = std::filesystem;
using orvek::platform::fileOperations;
using orvek::platform::Status;

const std::string kCabecalho = "ORVEK-SERVICO 1";
// A name a line: a run of many thousand files stays far below this.
constexpr std::uintmax_t kMaximo = 64u << 20;

std::optional<fs::path> Arquivo(const std::string& pPasta)
{
    std::string pasta = pPasta;
    while (!pasta.empty() && (pasta.back() == '\\' || pasta.back() == '/'))
        pasta.pop_back();
    const auto nativa = orvek::platform::toNativePath(pasta.empty() ? pPasta : pasta);
    if (!nativa)
        return std::nullopt;
    return *nativa / TRegistroServicoAtualizacao::kArquivo;
}

bool Existe(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

} // namespace

std::optional<TRegistroServicoAtualizacao> TRegistroServicoAtualizacao::Ler(const std::string& pPasta, std::string& pErro)
{
    pErro.clear();
    const auto arquivo = Arquivo(pPasta);
    if (!arquivo) {
        pErro = "pasta inválida: \"" + pPasta + "\"";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::file_status estado = fs::symlink_status(*arquivo, ec);
    if (!fs::exists(estado))
        return std::nullopt;
    std::string motivo;
    TRegistroServicoAtualizacao r;
    if (!fs::is_regular_file(estado)) {
        motivo = "não é um arquivo";
    } else if (fs::file_size(*arquivo, ec) > kMaximo || ec) {
        motivo = ec ? ec.message() : "grande demais";
    } else {
        std::ifstream in(*arquivo, std::ios::binary);
        std::string linha;
        bool servico = false, estadoLido = false, fim = false;
        if (!in || !std::getline(in, linha) || linha != kCabecalho)
            motivo = "cabeçalho desconhecido";
        while (motivo.empty() && std::getline(in, linha)) {
            const size_t tab = linha.find('\t');
            const std::string chave = linha.substr(0, tab);
            const std::string valor = tab == std::string::npos ? "" : linha.substr(tab + 1);
            if (fim || tab == std::string::npos)
                motivo = "linha inesperada";
            else if (chave == "SERVICO" && !servico)
                r.Servico = valor, servico = true;
            else if (chave == "ESTADO" && !estadoLido && (valor == "executando" || valor == "parado"))
                r.Executando = valor == "executando", estadoLido = true;
            else if (chave == "BACKUP" && NomeArquivoSimples(valor))
                r.Backups.push_back(valor);
            else if (chave == "FIM" && valor == std::to_string(r.Backups.size()))
                fim = true;
            else
                motivo = "linha inválida: " + linha.substr(0, 200);
        }
        if (motivo.empty() && (!servico || !estadoLido || !fim))
            motivo = "incompleto";
    }
    if (motivo.empty())
        return r;
    const fs::path invalido = arquivo->string() + ".invalido";
    Status afastado;
    if (Existe(invalido))
        afastado = fileOperations().removeFile(invalido);
    if (afastado.ok())
        afastado = fileOperations().moveFile(*arquivo, invalido);
    pErro = "registro do serviço inválido (" + motivo + "), " +
            (afastado.ok() ? "guardado como " + invalido.string()
                           : "não pôde ser guardado como " + invalido.string() + ": " + afastado.message());
    return std::nullopt;
}

std::string TRegistroServicoAtualizacao::Gravar(const std::string& pPasta) const
{
    const auto arquivo = Arquivo(pPasta);
    if (!arquivo)
        return "pasta inválida: \"" + pPasta + "\"";
    if (Servico.find_first_of("\t\r\n") != std::string::npos)
        return "nome de serviço inválido: \"" + Servico + "\"";
    std::string texto = kCabecalho + "\nSERVICO\t" + Servico + "\nESTADO\t" + (Executando ? "executando" : "parado") + "\n";
    for (const std::string& b : Backups) {
        if (!NomeArquivoSimples(b))
            return "nome de backup inválido: \"" + b + "\"";
        texto += "BACKUP\t" + b + "\n";
    }
    texto += "FIM\t" + std::to_string(Backups.size()) + "\n";

    const fs::path temp = arquivo->string() + ".gravando";
    if (Existe(temp))
        if (const Status s = fileOperations().removeFile(temp); !s.ok())
            return s.message();
    auto saida = fileOperations().createFile(temp, 0600);
    if (!saida.status().ok())
        return saida.status().message();
    Status s = saida.value()->write(texto.data(), texto.size());
    const Status fechado = saida.value()->close();
    if (s.ok())
        s = fechado;
    if (s.ok())
        s = fileOperations().syncPath(temp);
    if (s.ok())
        s = fileOperations().replaceFile(temp, *arquivo);
    if (!s.ok()) {
        (void)fileOperations().removeFile(temp);
        return s.message();
    }
    if (const Status sincronizada = fileOperations().syncPath(arquivo->parent_path()); !sincronizada.ok())
        return sincronizada.message();
    return "";
}

std::string TRegistroServicoAtualizacao::Apagar(const std::string& pPasta)
{
    const auto arquivo = Arquivo(pPasta);
    if (!arquivo)
        return "pasta inválida: \"" + pPasta + "\"";
    if (!Existe(*arquivo))
        return "";
    if (const Status s = fileOperations().removeFile(*arquivo); !s.ok())
        return s.message();
    const Status s = fileOperations().syncPath(arquivo->parent_path());
    return s.ok() ? "" : s.message();
}

bool TRegistroServicoAtualizacao::Protegido(const std::string& pNome) const
{
    return NomesProtegidos().count(orvek::platform::asciiUpper(pNome)) != 0;
}

std::set<std::string> TRegistroServicoAtualizacao::NomesProtegidos() const
{
    std::set<std::string> nomes;
    for (const std::string& b : Backups)
        nomes.insert(orvek::platform::asciiUpper(b));
    return nomes;
}
