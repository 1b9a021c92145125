// TAplicUso: see aplic_uso.h.
#include "fiscal_mail_service/aplic_uso.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/manipular_arquivos_info.h"
#include "foundation/orvek_util_criptografia.h"
#include "foundation/orvek_util_implantacao.h"
#include "foundation/orvek_util_ini.h"
#include "foundation/orvek_util_texto.h"
#include "foundation/versionamento_sistema.h"
#include "platform/number_text.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace {

using orvek::platform::asciiUpper;
using orvek::platform::trimmed;

constexpr const char* kNomeBiblioteca = "ORVEKFISCAL_DLL.DLL";
constexpr const char* kPastaLibRetaguarda = "C:\\REZ7\\VELTRA\\ATUALIZA\\ORVEKFISCAL_DLL\\LIB";
// The back-office release whose database still uses the legacy password.
constexpr const char* kRetaguardaSenhaLegada = "5.02e";

// The path trimmed, with a trailing backslash unless it is empty or has one.
std::string Pasta(const std::string& pPath)
{
    std::string pasta = trimmed(pPath);
    if (!pasta.empty() && pasta.back() != '\\')
        pasta += '\\';
    return pasta;
}

bool Contem(const std::string& pTexto, const std::string& pParte) { return pTexto.find(pParte) != std::string::npos; }

// The components of a folder split at every backslash, empty ones kept.
std::vector<std::string> Componentes(const std::string& pPasta)
{
    std::vector<std::string> partes;
    size_t inicio = 0;
    for (;;) {
        const size_t fim = pPasta.find('\\', inicio);
        partes.push_back(pPasta.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
        if (fim == std::string::npos)
            return partes;
        inicio = fim + 1;
    }
}

// Creates the folder with its parents; a failure shows later as a missing file.
// A path with a ".." component comes from a settings file, not from the
// products' layout: it is not followed, so no folder appears outside the drive.
void CriarPastas(const std::string& pPasta)
{
    if (pPasta.empty())
        return;
    std::string normal = pPasta;
    std::replace(normal.begin(), normal.end(), '/', '\\');
    for (const std::string& parte : Componentes(normal))
        if (trimmed(parte) == "..")
            return;
    if (const auto nativa = orvek::platform::toNativePath(pPasta)) {
        std::error_code erro;
        std::filesystem::create_directories(*nativa, erro);
    }
}

// The version number of a file: the digits of the fourth line of its version
// list. No fourth line (a file without version information), no digits or a
// number too large all give 0.
int32_t VersaoArquivo(const std::string& pNome)
{
    const std::vector<std::string> linhas = TVersionamentoSistema::GetVersao(pNome);
    if (linhas.size() < 4)
        return 0;
    return orvek::platform::tryStrToInt(TOrvekUtil::OnlyNumber(linhas[3])).value_or(0);
}

void ConsultarArquivo(TArquivo& pArquivo)
{
    pArquivo.Versao = VersaoArquivo(pArquivo.Nome);
    pArquivo.DataCriacao = TManipularArquivos::UltimaAlteracao(pArquivo.Nome);
    pArquivo.Tamanho = static_cast<double>(TManipularArquivos::TamanhoArquivo(pArquivo.Nome));
    pArquivo.Atributo = TManipularArquivos::GetAtributoArquivo(pArquivo.Nome);
}

} // namespace

TAplicUso::TAplicUso(const std::string& PathTrabalho)
{
    FPastaLibRede.clear();
    SetPastaWork(PathTrabalho.empty() ? kPastaPadrao : PathTrabalho);
}

void TAplicUso::SetPastaWork(const std::string& pValor)
{
    FErroUser.clear();
    FErroPassword.clear();
    FPastaWorkBase = Pasta(asciiUpper(pValor));
    FPastaWork = FPastaWorkBase;
    FPastaDLL = FPastaWorkBase;

    // The first rule that matches wins; the tests are blind to case because the
    // folder is upper case by now.
    if (Contem(FPastaWork, "ORVEKCHECKOUT")) {
        FAppUso = TAppEmUso::tmCheckout;
        FDadosConexao.SetBanco("C:\\ORVEKSISTEMAS\\OrvekCheckout\\BD\\Transmissoes.db");
        FDadosConexao.SetDriverID("SQLite");
    } else if (Contem(FPastaWork, "C:\\ORVEKSISTEMAS\\ORVEK_UPDATE\\")) {
        FAppUso = TAppEmUso::tmOrvekDLL;
        LerBancoDLL();
    } else if (Contem(FPastaWork, "VELTRA")) {
        FAppUso = TAppEmUso::tmVeltra;
        PassosRetaguarda();
    } else if (Contem(FPastaWork, "PDVORVEK")) {
        FAppUso = TAppEmUso::tmPDVOrvek;
        PassosPDV();
    }
    PassosFinais();
}

void TAplicUso::PassosRetaguarda()
{
    FDadosConexao.SetPathSVRINI(Pasta(FPastaWork) + "SERVIDOR.INI");
    // "C:\REZ7\VELTRA\PROGRAMS\" gives "C:\REZ7\VELTRA\BASE0001\BD_DEF.DAT". A
    // folder of fewer than three components has no base folder to name.
    const std::vector<std::string> partes = Componentes(FPastaWork);
    if (partes.size() >= 3)
        FDadosConexao.SetPathBD_DEF(
            asciiUpper(Pasta(partes[0]) + Pasta(partes[1]) + Pasta(partes[2]) + "BASE0001\\BD_DEF.DAT"));
    else
        FDadosConexao.SetPathBD_DEF("");
    LerServidorIni(true);
    LerVersaoBD();
    FPastaLIB = asciiUpper(Pasta(kPastaLibRetaguarda));
    FNomeAppLib.Nome = FPastaLIB + kNomeBiblioteca;
    FNomeAppWork.Nome = Pasta(FPastaWork) + kNomeBiblioteca;
}

void TAplicUso::PassosPDV()
{
    FDadosConexao.SetPathMertech(Pasta(FPastaWork) + "mertech.ini");
    FDadosConexao.SetPathPDVINI(Pasta(FPastaWork) + "..\\" + "Data\\" + "PDV.INI");
    FDadosConexao.SetPathBD_DEF(Pasta(FPastaWork) + "..\\" + "DATA\\BD_DEF.DAT");
    LerMertech();
    LerRetaguardaPDV();
    LerServidorIni(false);
    LerVersaoBD();
    FPastaLIB = asciiUpper(Pasta(FPastaWork));
    FNomeAppLib.Nome = FPastaLIB + kNomeBiblioteca;
    FNomeAppWork.Nome = Pasta(FPastaWork) + kNomeBiblioteca;
}

void TAplicUso::PassosFinais()
{
    // Inside the library's own folder nothing is created or examined.
    if (Contem(FPastaWork, "ORVEKFISCAL_DLL"))
        return;
    // A server folder on the local drive needs no copy of its own; the test is
    // with case, as the back-office writes its default in lower case.
    const std::string& servidor = FDadosConexao.PathSVRVeltra();
    if (!servidor.empty() && servidor.compare(0, 3, "c:\\") != 0)
        FPastaLibRede = Pasta(servidor) + "ATUALIZA\\ORVEKFISCAL_DLL\\LIB";
    CriarPastas(FPastaLIB);
    CriarPastas(FPastaLibRede);
    ConsultarAtributos_Arquivo();
}

std::vector<std::string> TAplicUso::ErrosRestauracao() const
{
    std::vector<std::string> erros;
    for (const std::string* erro : {&FErroUser, &FErroPassword})
        if (!erro->empty())
            erros.push_back(*erro);
    return erros;
}

void TAplicUso::ConsultarAtributos_Arquivo()
{
    ConsultarArquivo(FNomeAppWork);
    ConsultarArquivo(FNomeAppLib);
}

void TAplicUso::LerBancoDLL()
{
    const std::string banco = TOrvekUtil::LerStringIni(kOrvekDllIni, "BDSQLite", "Banco", FDadosConexao.Banco());
    // The service runs as root and creates the file it opens: only a path the
    // fiscal library could have written (Windows form, on a mapped drive,
    // without "..") is taken; a native or relative one gives the default.
    FDadosConexao.SetBanco(!banco.empty() && Contem(banco, "Transmissoes.db") && orvek::platform::isWindowsFormPath(banco)
                               ? banco
                               : kBancoDllPadrao);
    FDadosConexao.SetDriverID("SQLite");
}

std::string TAplicUso::Restaurar(const std::string& pChave, std::string& pErro)
{
    const std::string& ini = FDadosConexao.PathSVRINI();
    auto valor = TOrvekUtil::RestaurarConferido(TOrvekUtil::LerStringIni(ini, "PGSQL", pChave, ""),
                                                TOrvekUtil::TValorRestaurado::vrTexto, ini, "PGSQL", pChave);
    if (!valor) {
        // Another scrambler key: the garbage is never held, and the reason
        // stays for the connection, which then refuses to connect.
        pErro = valor.status().message();
        return {};
    }
    pErro.clear();
    return *valor;
}

void TAplicUso::LerServidorIni(bool pRetaguarda)
{
    const std::string& ini = FDadosConexao.PathSVRINI();
    FDadosConexao.SetPassword(Restaurar("Password", FErroPassword));
    FDadosConexao.SetVersaoVeltraCompativel(
        TOrvekUtil::OnlyNumber(TOrvekUtil::LerStringIni(ini, "PGSQL", "VersaoVeltraCompativel", "0")));
    if (!pRetaguarda)
        return;
    FDadosConexao.SetPathSVRVeltra(TOrvekUtil::LerStringIni(ini, "Servidor", "Path", "c:\\vd7\\veltra"));
    FDadosConexao.SetHost(TOrvekUtil::LerStringIni(ini, "PGSQL", "Server", ""));
    FDadosConexao.SetPorta(TOrvekUtil::LerIntegerIni(ini, "PGSQL", "Port", 5432));
    FDadosConexao.SetBanco(TOrvekUtil::LerStringIni(ini, "PGSQL", "Database", "veltrapgsql"));
    FDadosConexao.SetUser(Restaurar("User", FErroUser));
    FDadosConexao.SetDriverID(TOrvekUtil::LerStringIni(ini, "PGSQL", "DriverID", "PG"));
}

void TAplicUso::LerVersaoBD()
{
    const std::string& ini = FDadosConexao.PathBD_DEF();
    const auto versao =
        orvek::platform::tryStrToInt(TOrvekUtil::OnlyNumber(TOrvekUtil::LerStringIni(ini, "GERAL", "Versao_BD", "0")));
    if (!versao)
        return; // no digits (or too many): the reader ends here
    FDadosConexao.SetVersaoBD(*versao);
    FDadosConexao.SetversaoRetag(TOrvekUtil::LerStringIni(ini, "GERAL", "Versao_Retaguarda", ""));
    if (FDadosConexao.versaoRetag() != kRetaguardaSenhaLegada)
        return;
    try {
        FDadosConexao.SetPassword(TOrvekUtil::ConfiguracaoObrigatoria("Seguranca", "SenhaRetaguardaLegada"));
        FErroPassword.clear(); // SERVIDOR.INI's password is not used
    } catch (const std::exception&) {
        // Without the setting the password read from SERVIDOR.INI stays; the
        // connection reports the refusal.
    }
}

void TAplicUso::LerMertech()
{
    const std::string& ini = FDadosConexao.PathMertech();
    FDadosConexao.SetHost(TOrvekUtil::LerStringIni(ini, "PGSQL", "Server", ""));
    FDadosConexao.SetBanco(TOrvekUtil::LerStringIni(ini, "PGSQL", "Database", "veltrapgsql"));
    FDadosConexao.SetPorta(TOrvekUtil::LerIntegerIni(ini, "PGSQL", "Port", 5432));
    FDadosConexao.SetUser(TOrvekUtil::LerStringIni(ini, "PGSQL", "User", ""));
    FDadosConexao.SetDriverID("PG");
}

void TAplicUso::LerRetaguardaPDV()
{
    FDadosConexao.SetPathSVRVeltra(
        asciiUpper(TOrvekUtil::LerStringIni(FDadosConexao.PathPDVINI(), "GERAL", "RETAGUARDA_PATH", "")));
    FDadosConexao.SetPathSVRINI(Pasta(FDadosConexao.PathSVRVeltra()) + "PROGRAMS\\" + "SERVIDOR.INI");
}
