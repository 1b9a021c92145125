// TMaquinaUtil / TMaquinaDados: see maquina_util.h.
#include "foundation/maquina_util.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/deploy_settings.h"
#include "platform/machine_info.h"
#include "platform/text_trim.h"

namespace {

// Empty until the first Dados call and again after FreeMaquina; its presence alone decides whether
// the stable values are read.
std::unique_ptr<TMaquinaDados> GMaquina;
// A field left empty here stays empty; Ler picks the real reader at the moment of the call.
TMaquinaUtil::TLeitores GLeitores;

// Shifts only the letters a to z, by 32 ('a' 97 becomes 'A' 65). Digits and the bytes of accented
// letters pass unchanged, whatever the locale.
std::string Maiusculas(std::string pTexto)
{
    for (char& c : pTexto)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return pTexto;
}

// A reader that must not throw into Dados: any failure reads as "".
std::string Ler(const std::function<std::string()>& pLeitor, std::string (*pPadrao)())
{
    try {
        return pLeitor ? pLeitor() : pPadrao();
    } catch (...) {
        // Catches everything, so one failing reader costs one field and the rest of the record is
        // still filled.
        return {};
    }
}

} // namespace

void TMaquinaDados::AddDadosList(std::vector<std::string>& pDados) const
{
    pDados.push_back("Estação: " + Estacao);
    pDados.push_back("Domínio: " + Dominio);
    pDados.push_back("Usuário: " + Usuario);
    pDados.push_back("Iplocal: " + Iplocal);
    pDados.push_back("SerialHD: " + SerialHD);
    pDados.push_back("WinVersao: " + WinVersao);
}

const std::vector<std::string>& TMaquinaDados::ToStringList()
{
    // Without this, a second read would append six more lines to the first six.
    FLista.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    AddDadosList(FLista);
    return FLista;
}

TMaquinaDados& TMaquinaUtil::Dados()
{
    if (!GMaquina) {
        // Filled in a local and published only when complete, so an exception on the way leaves no
        // half-read record behind for later calls.
        auto dados = std::make_unique<TMaquinaDados>();
        dados->Estacao = Ler(GLeitores.NomeComputador, &TMaquinaUtil::GetNomeComputador);
        dados->Dominio = Ler(GLeitores.Dominio, &TMaquinaUtil::GetDominio);
        dados->Usuario = Ler(GLeitores.Usuario, &TMaquinaUtil::GetUserWindows);
        dados->SerialHD = Ler(GLeitores.SerialHD, &TMaquinaUtil::GetSerialHD);
        dados->WinVersao = Ler(GLeitores.WindowsVersao, &TMaquinaUtil::GetWindowsVersao);
        GMaquina = std::move(dados);
    }
    // Outside the block above, so an address that changes or disappears shows at the next call,
    // also in references handed out earlier.
    GMaquina->Iplocal = Ler(GLeitores.IPLocal, &TMaquinaUtil::GetIPLocal);
    return *GMaquina;
}

// References obtained from Dados, and the list from its ToStringList, dangle after this.
void TMaquinaUtil::FreeMaquina() { GMaquina.reset(); }

std::string TMaquinaUtil::GetNomeComputador() { return orvek::platform::computerName().value_or(""); }

std::string TMaquinaUtil::GetDominio()
{
    // The fallback depends on the variable being absent, not on what remains of it after trimming.
    if (auto valor = orvek::platform::environmentValue("USERDOMAIN"))
        return orvek::platform::trimmed(*valor);
    // A computer in no Windows domain: its local accounts belong to the computer.
    const std::string computador = GetNomeComputador();
    return computador.empty() ? std::string("%USERDOMAIN%") : computador;
}

std::string TMaquinaUtil::GetUserWindows() { return orvek::platform::trimmed(orvek::platform::userName().value_or("")); }

std::string TMaquinaUtil::GetIPLocal()
{
    const std::vector<std::string> enderecos = orvek::platform::localIpv4Addresses();
    return enderecos.empty() ? std::string() : enderecos.back();
}

std::string TMaquinaUtil::GetSerialHD()
{
    // The serial keys this station's row and its API calls, so a deployment
    // that replaces a computer can keep the old one.
    if (auto fixo = orvek::platform::DeploySettings::optional("Seguranca", "SerialHD")) {
        // Trimmed before the check, so blanks around the eight digits are accepted while a blank
        // between them is refused.
        const std::string serial = orvek::platform::trimmed(*fixo);
        if (!orvek::platform::isVolumeSerialText(serial))
            throw std::runtime_error("\"" + orvek::platform::DeploySettings::nativePath().string() +
                                     "\": [Seguranca] SerialHD \"" + serial +
                                     "\" não tem 8 dígitos hexadecimais");
        // Upper-cased so that "1a2b3c4d" and "1A2B3C4D" give the same key.
        return Maiusculas(serial);
    }
    return orvek::platform::volumeSerial().value_or("");
}

std::string TMaquinaUtil::GetWindowsVersao()
{
    const orvek::platform::SystemVersion versao = orvek::platform::systemVersion();
    return versao.productName + " - " + versao.version + " - " + versao.build;
}

std::string TMaquinaUtil::GetNetStation(int32_t Tipo)
{
    (void)Tipo;
    return "(n/a)";
}

TMaquinaUtil::TLeitores TMaquinaUtil::DefinirLeitores(TLeitores pLeitores)
{
    // The old readers are moved out before being overwritten. The caller keeps them and passes
    // them back to undo the change.
    TLeitores anteriores = std::move(GLeitores);
    GLeitores = std::move(pLeitores);
    return anteriores;
}
