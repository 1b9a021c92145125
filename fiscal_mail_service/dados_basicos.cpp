// TDadosBasicos: see dados_basicos.h.
#include "fiscal_mail_service/dados_basicos.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "fiscal_mail_service/erro_restauracao.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace {

using orvek::platform::tryStrToInt;

// Ends with a backslash because PadraoSeVazio simply joins the file name to it.
constexpr const char* kPastaPrint = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Print\\";

// The print models and the default file of each, in the order of the file.
struct ModeloImpressao {
    // A pointer to member, so that one loop can reach a different field per row through
    // this->*m.campo. LerDados and GravarDados walk the same rows, which keeps key, field and
    // default together: a new print model needs a row here and no further code in either method.
    std::string TDadosBasicos::*campo;
    const char* chave;
    const char* padrao;
};
// Two tables and not one, because QRCodeLateralMod65 is read and written between them. The split
// follows the key order, not the document model: Modelo65 belongs to this first group.
const ModeloImpressao kModelos55[] = {
    {&TDadosBasicos::ModeloDANFE55, "Modelo55", "DANFe_Modelo_001.fr3"},
    {&TDadosBasicos::ModeloEventos, "ModeloEventos", "EVENTOS.fr3"},
    {&TDadosBasicos::ModeloInutilizacao, "ModeloInutilizacao", "INUTILIZACAO.fr3"},
    {&TDadosBasicos::ModeloDANFe65, "Modelo65", "DANFeNFCe.fr3"},
};
const ModeloImpressao kModelos65[] = {
    {&TDadosBasicos::ModeloEventos65, "ModeloEventos65", "EventosNFCe.fr3"},
    {&TDadosBasicos::ModeloInutilizacao65, "ModeloInutilizacao65", "INUTILIZACAONFCE.fr3"},
};

// Fills in only a text that is exactly empty; one made of blanks counts as a value. With
// "EVENTOS.fr3" an empty field becomes "C:\ORVEKSISTEMAS\ORVEKFISCAL_DLL\Print\EVENTOS.fr3".
void PadraoSeVazio(std::string& pValor, const char* pArquivo)
{
    if (pValor.empty())
        pValor = std::string(kPastaPrint) + pArquivo;
}

// Scrambles a password; an empty one stays empty. Raises when the scrambler's
// key is not deployed, with the message that names its setting.
std::string Embaralhar(const std::string& pSenha)
{
    // Returns before the scrambler is asked, so settings without a password can be saved where no
    // key is deployed.
    if (pSenha.empty())
        return {};
    auto resultado = TOrvekUtil::CriptografiaVerificada("C", pSenha);
    // The prefix names only the key; GravarDados puts the file name in front when it passes the
    // error on.
    if (!resultado)
        throw std::runtime_error("SenhaSMTP: " + resultado.status().message());
    return *resultado;
}

// Reads keys of one file with the file's typing rules: a number that is no
// integer gives the default, Booleans are integers (0 false, others true).
class Leitor {
public:
    // An empty optional is allowed and stands for a file that cannot be named; each read then
    // gives its default.
    explicit Leitor(std::optional<std::filesystem::path> pArquivo) : m_arquivo(std::move(pArquivo)) {}

    // The one place that reads the file. The typed readers below go through it, so they agree on
    // what counts as missing.
    std::optional<std::string> Valor(const char* pSecao, const char* pChave) const
    {
        if (!m_arquivo)
            return std::nullopt;
        return orvek::platform::iniReadValue(*m_arquivo, pSecao, pChave);
    }
    std::string Texto(const char* pSecao, const char* pChave, const std::string& pPadrao) const
    {
        // The default replaces only a missing value. A text that was read wins, even an empty one,
        // which is why some callers check for empty afterwards.
        return Valor(pSecao, pChave).value_or(pPadrao);
    }
    int32_t Inteiro(const char* pSecao, const char* pChave, int32_t pPadrao) const
    {
        const auto texto = Valor(pSecao, pChave);
        // Missing and unreadable numbers end alike: with a default of 5, both no key and "abc"
        // give 5.
        return texto ? tryStrToInt(*texto).value_or(pPadrao) : pPadrao;
    }
    bool Booleano(const char* pSecao, const char* pChave, bool pPadrao) const
    {
        // The default travels as 1 or 0 through Inteiro, so a word such as "true" is no integer
        // and gives the default, while 2 gives true.
        return Inteiro(pSecao, pChave, pPadrao ? 1 : 0) != 0;
    }
    // An enumeration: the low eight bits of the integer.
    template <typename E>
    E Ordinal(const char* pSecao, const char* pChave, E pPadrao) const
    {
        // The cast to uint8_t cuts the number before it becomes the enumeration: 257 reads as 1.
        // The default passes through the same cast.
        return static_cast<E>(static_cast<uint8_t>(Inteiro(pSecao, pChave, static_cast<int32_t>(pPadrao))));
    }

private:
    std::optional<std::filesystem::path> m_arquivo;
};

// Collects the keys in writing order and writes them in one rewrite of the
// file, so a failure leaves the file as it was.
class Escritor {
public:
    void Texto(const char* pSecao, const char* pChave, const std::string& pValor)
    {
        // Only remembers the entry; the disk is not touched before Gravar, and entries keep the
        // order of the calls.
        m_chaves.push_back({pSecao, pChave, pValor});
    }
    void Inteiro(const char* pSecao, const char* pChave, int64_t pValor)
    {
        Texto(pSecao, pChave, std::to_string(pValor));
    }
    // Written as the digits that Leitor::Booleano takes for an integer; words would read back as
    // the default.
    void Booleano(const char* pSecao, const char* pChave, bool pValor) { Texto(pSecao, pChave, pValor ? "1" : "0"); }
    template <typename E>
    void Ordinal(const char* pSecao, const char* pChave, E pValor)
    {
        // Writes the whole number, not its low byte, so Email_Modo_Envio, which LerDados keeps
        // whole, survives a read and a save.
        Inteiro(pSecao, pChave, static_cast<int64_t>(pValor));
    }
    // Hands all entries over in one call. A failed status becomes an exception, which GravarDados
    // then completes with the file name.
    void Gravar(const std::filesystem::path& pArquivo) const
    {
        // Private: the file holds the scrambled SMTP password.
        const auto status =
            orvek::platform::iniWriteStrings(pArquivo, m_chaves, orvek::platform::IniFileMode::kPrivate);
        if (!status.ok())
            throw std::runtime_error(status.message());
    }

private:
    std::vector<orvek::platform::IniEntry> m_chaves;
};

// The decimal text of an integer text; pSeNao when it is no integer.
std::string TextoInteiro(const std::string& pTexto, int32_t pSeNao)
{
    // Normalises fields that are kept as text but mean a number: "abc" with pSeNao 1 becomes "1".
    return std::to_string(tryStrToInt(pTexto).value_or(pSeNao));
}

} // namespace

// Fills the model from the file, mostly passing the field's present value as the default, so a
// missing key leaves the field as it was. Fields are assigned one by one, and an error midway
// leaves the earlier ones already changed. The method returns true or raises; it does not return
// false. The key names must match those in GravarDados, or a saved setting is not found again.
bool TDadosBasicos::LerDados()
{
    try {
        // A relative name is never resolved against the current folder: it
        // names no file, so everything reads as its default.
        const Leitor ini(orvek::platform::toNativePath(NomeIniFile));
        TEmitente& e = Emitente;
        // Refers to the object behind EmailEnviar.DadosEmail, which must exist before this call;
        // it is written to directly.
        tBaseEmail& conta = *e.EmailEnviar.DadosEmail;

        tpSSLLib = ini.Ordinal("Certificado", "SSLLib", tpSSLLib);
        tpSSLCryptLib = ini.Ordinal("Certificado", "CryptLib", tpSSLCryptLib);
        tpHttpLib = ini.Ordinal("Certificado", "HttpLib", tpHttpLib);
        tpXmlSignLib = ini.Ordinal("Certificado", "XmlSignLib", tpXmlSignLib);
        SolicitarCertificado = ini.Booleano("Certificado", "Solicitar", SolicitarCertificado);
        // A fixed default, unlike its neighbours: with the key missing the field becomes 1,
        // whatever it held. VersaoNFe, Verbose and Email_Modo_Envio below work the same way.
        TipoCertificado = ini.Inteiro("Certificado", "Tipo", 1);

        ExibirErroSchema = ini.Booleano("Geral", "ExibirErroSchema", ExibirErroSchema);
        FormatoAlerta = ini.Texto("Geral", "FormatoAlerta", FormatoAlerta);
        VersaoNFe = ini.Inteiro("Geral", "VersaoNFe", 4);
        Verbose = ini.Booleano("Geral", "Verbose", false);

        ModoEnvio = ini.Ordinal("WebService", "ModoEnvio", ModoEnvio);
        AjustarAut = ini.Booleano("WebService", "AjustarAut", AjustarAut);
        Aguardar = ini.Inteiro("WebService", "Aguardar", Aguardar);
        Tentativas = ini.Inteiro("WebService", "Tentativas", Tentativas);
        InterValo = ini.Inteiro("WebService", "Intervalo", InterValo);
        TimeOut = ini.Inteiro("WebService", "TimeOut", TimeOut);
        tpSSLType = ini.Ordinal("WebService", "SSLType", tpSSLType);

        // Two different fallbacks. With codigofilial at 3, a missing key keeps 3, since the
        // default is turned to text and back, while "abc" gives 1. Inteiro would give 3 in both
        // cases.
        e.codigofilial =
            tryStrToInt(ini.Texto("Emitente", "CodFilial", std::to_string(e.codigofilial))).value_or(1);
        e.cnpj = ini.Texto("Emitente", "CNPJ", e.cnpj);
        // Checked against the state held before this read: UF comes later.
        e.inscricao(ini.Texto("Emitente", "IE", e.inscricao()));
        e.razao_social = ini.Texto("Emitente", "RazaoSocial", e.razao_social);
        e.fantasia = ini.Texto("Emitente", "Fantasia", e.fantasia);
        e.telefone = ini.Texto("Emitente", "Fone", e.telefone);
        e.cep(ini.Texto("Emitente", "CEP", e.cep()));
        e.endereco(ini.Texto("Emitente", "Logradouro", e.endereco()));
        e.numero(ini.Texto("Emitente", "Numero", e.numero()));
        e.complemento = ini.Texto("Emitente", "Complemento", e.complemento);
        e.bairro(ini.Texto("Emitente", "Bairro", e.bairro()));
        // The same two steps as for CodFilial, but a text that is no integer gives 0 here.
        e.codigo_ibge(
            tryStrToInt(ini.Texto("Emitente", "CodCidade", std::to_string(e.codigo_ibge()))).value_or(0));
        e.cidade = ini.Texto("Emitente", "Cidade", e.cidade);
        e.estado(ini.Texto("Emitente", "UF", e.estado()));
        e.cnae = ini.Texto("Emitente", "CNAE", e.cnae);
        e.regime_tributario = ini.Inteiro("Emitente", "CRT", e.regime_tributario);
        e.ID_Token = ini.Texto("Emitente", "IdToken", e.ID_Token);
        e.CSC_Token = ini.Texto("Emitente", "CSC_Token", e.CSC_Token);
        e.QRCodeVersao = ini.Inteiro("Emitente", "VersaoQRCode", e.QRCodeVersao);
        e.SerieCertificado(ini.Texto("Emitente", "SerieCERTIF", e.SerieCertificado()));
        e.TipoCertificado = ini.Texto("Emitente", "TipoCERTIF", e.TipoCertificado);
        e.ValidadeCertificado = ini.Texto("Emitente", "ValidCERTIF", e.ValidadeCertificado);

        conta.NomeEnvio = ini.Texto("EMAIL", "NomeEnvio", conta.NomeEnvio);
        conta.EmailEnvio(ini.Texto("EMAIL", "Envio", conta.EmailEnvio()));
        conta.HostSMTP = ini.Texto("EMAIL", "HostSMTP", conta.HostSMTP);
        conta.UserSMTP = ini.Texto("EMAIL", "UserSMTP", conta.UserSMTP);
        // A password that does not restore to a legible text (no scrambler
        // key, or another key than the one it was scrambled with) fails the
        // read, but only after the rest of the file: the sending mode and the
        // database do not depend on it. What it restored to is never kept.
        FErroSenhaSMTP.clear();
        // The model's password cannot serve as default as it does for the other keys: it is plain
        // text, and what is read here goes to the restorer, which expects scrambled text.
        const std::string senha = ini.Texto("EMAIL", "SenhaSMTP", "");
        // File, section and key are passed along so that the reason can say which setting did not
        // restore.
        if (auto restaurada = TOrvekUtil::RestaurarConferido(senha, TOrvekUtil::TValorRestaurado::vrTexto,
                                                             NomeIniFile, "EMAIL", "SenhaSMTP")) {
            conta.SenhaSMTP = *restaurada;
        } else {
            // These three belong together and are meaningful only while FErroSenhaSMTP is not
            // empty: the reason, the scrambled text as the file holds it, and the password the
            // model has at this moment. GravarDados compares with the last to see whether a new
            // password was set. conta.SenhaSMTP itself stays unchanged.
            FErroSenhaSMTP = restaurada.status().message();
            FSenhaSMTPGuardada = senha;
            FSenhaSMTPModelo = conta.SenhaSMTP;
        }
        conta.Porta = ini.Inteiro("EMAIL", "Porta", conta.Porta);
        conta.SSL = ini.Booleano("EMAIL", "SSL", conta.SSL);
        conta.TLS = ini.Booleano("EMAIL", "TLS", conta.TLS);
        conta.AutSeguro = ini.Booleano("EMAIL", "AutSeguro", conta.AutSeguro);
        // The whole number is kept, so only an exact 0 means the queue (a low
        // byte alone would read 256 as 0).
        e.EmailEnviar.ModoEnvioEmail = static_cast<TModoEnvioEmail>(ini.Inteiro("EMAIL", "Email_Modo_Envio", 1));

        Tentativas_Contigencia_TimeOut = ini.Inteiro("CONTIGENCIA", "Tentativas", Tentativas_Contigencia_TimeOut);
        Intervalo_Tentativas_Contigencia = ini.Inteiro("CONTIGENCIA", "Intervalo", Intervalo_Tentativas_Contigencia);

        // The default is the standard path and not the present value, so a file without this key
        // brings the model back to kBancoPadrao.
        BancoSQLite = ini.Texto("BDSQLite", "Banco", kBancoPadrao);
        // Trimmed for the test only: a path of nothing but blanks counts as missing, any other is
        // kept as it was read.
        if (orvek::platform::trimmedView(BancoSQLite).empty())
            BancoSQLite = kBancoPadrao;

        LayoutMod55 = ini.Ordinal("DANFE", "Layout55", LayoutMod55);
        // Checked after the read, so it covers both a value from the file and one the model
        // already held.
        if (LayoutMod55 == TpcnTipoImpressao::tiSemGeracao)
            LayoutMod55 = TpcnTipoImpressao::tiRetrato;
        for (const ModeloImpressao& m : kModelos55) {
            // A missing key keeps the field, and only then does an empty field get its default
            // file, so a model set earlier is not overwritten by the default.
            this->*m.campo = ini.Texto("DANFE", m.chave, this->*m.campo);
            PadraoSeVazio(this->*m.campo, m.padrao);
        }
        QRCodeLateral = ini.Booleano("DANFE", "QRCodeLateralMod65", QRCodeLateral);
        for (const ModeloImpressao& m : kModelos65) {
            this->*m.campo = ini.Texto("DANFE", m.chave, this->*m.campo);
            PadraoSeVazio(this->*m.campo, m.padrao);
        }
        // The number after the key is used for a text that is no integer: "abc" gives "1" here and
        // "0" for Impressao65.
        Impressao55 = TextoInteiro(ini.Texto("DANFE", "Impressao55", Impressao55), 1);
        NomePrint55 = ini.Texto("DANFE", "NomePrint55", NomePrint55);
        Impressao65 = TextoInteiro(ini.Texto("DANFE", "Impressao65", Impressao65), 0);
        NomePrint65 = ini.Texto("DANFE", "NomePrint65", NomePrint65);
        ArquivoLogoMarca = ini.Texto("DANFE", "ArquivoLogoMarca", ArquivoLogoMarca);
        // Raised only now, when the fields above are all filled: a caller that catches
        // TErroRestauracao can still use the rest of the model.
        if (!FErroSenhaSMTP.empty())
            throw TErroRestauracao(FErroSenhaSMTP);
        return true;
    } catch (const TErroRestauracao& erro) {
        // Stands before the general handler so that the error keeps its type when the file name is
        // added. Caught below, it would turn into a plain runtime_error, and callers could not
        // tell a password that does not restore from other failures.
        throw TErroRestauracao("Não Foi Possível Ler em " + NomeIniFile + " " + erro.what());
    } catch (const std::exception& erro) {
        throw std::runtime_error("Não Foi Possível Ler em " + NomeIniFile + " " + erro.what());
    }
}

// Gathers every setting in memory and writes them with one call at the end, so whatever raises
// before that leaves the file alone. The model itself may change: empty print models, an empty
// database path and a missing layout are replaced by their defaults first. Returns true or raises.
bool TDadosBasicos::GravarDados()
{
    try {
        const auto arquivo = orvek::platform::toNativePath(NomeIniFile);
        // Reading accepts a name without a file and gives defaults, but a save needs a real
        // target, so here the same case is an error.
        if (!arquivo)
            throw std::runtime_error("caminho relativo ou vazio");
        Escritor ini;
        const TEmitente& e = Emitente;
        const tBaseEmail& conta = *e.EmailEnviar.DadosEmail;

        // The default goes into the model and not only into the file, so that both agree after the
        // save.
        if (BancoSQLite.empty())
            BancoSQLite = kBancoPadrao;
        for (const ModeloImpressao& m : kModelos55)
            PadraoSeVazio(this->*m.campo, m.padrao);
        for (const ModeloImpressao& m : kModelos65)
            PadraoSeVazio(this->*m.campo, m.padrao);
        // The same replacement as in LerDados, so the layout that is saved is the one a later read
        // returns.
        if (LayoutMod55 == TpcnTipoImpressao::tiSemGeracao)
            LayoutMod55 = TpcnTipoImpressao::tiRetrato;

        ini.Ordinal("Certificado", "SSLLib", tpSSLLib);
        ini.Ordinal("Certificado", "CryptLib", tpSSLCryptLib);
        ini.Ordinal("Certificado", "HttpLib", tpHttpLib);
        ini.Ordinal("Certificado", "XmlSignLib", tpXmlSignLib);
        ini.Booleano("Certificado", "Solicitar", SolicitarCertificado);
        // Writes the constant and not TipoCertificado, so the file holds 1 after each save.
        // VersaoNFe is written as a constant 4 in the same way.
        ini.Inteiro("Certificado", "Tipo", 1);

        ini.Booleano("Geral", "ExibirErroSchema", ExibirErroSchema);
        ini.Texto("Geral", "FormatoAlerta", FormatoAlerta);
        ini.Inteiro("Geral", "VersaoNFe", 4);
        ini.Booleano("Geral", "Verbose", Verbose);

        ini.Ordinal("WebService", "ModoEnvio", ModoEnvio);
        ini.Booleano("WebService", "AjustarAut", AjustarAut);
        ini.Inteiro("WebService", "Aguardar", Aguardar);
        ini.Inteiro("WebService", "Tentativas", Tentativas);
        ini.Inteiro("WebService", "Intervalo", InterValo);
        ini.Inteiro("WebService", "TimeOut", TimeOut);
        ini.Ordinal("WebService", "SSLType", tpSSLType);

        ini.Inteiro("Emitente", "CodFilial", e.codigofilial);
        ini.Texto("Emitente", "CNPJ", e.cnpj);
        ini.Texto("Emitente", "IE", e.inscricao());
        ini.Texto("Emitente", "RazaoSocial", e.razao_social);
        ini.Texto("Emitente", "Fantasia", e.fantasia);
        ini.Texto("Emitente", "Fone", e.telefone);
        ini.Texto("Emitente", "CEP", e.cep());
        ini.Texto("Emitente", "Logradouro", e.endereco());
        ini.Texto("Emitente", "Numero", e.numero());
        ini.Texto("Emitente", "Complemento", e.complemento);
        ini.Texto("Emitente", "Bairro", e.bairro());
        ini.Inteiro("Emitente", "CodCidade", e.codigo_ibge());
        ini.Texto("Emitente", "Cidade", e.cidade);
        ini.Texto("Emitente", "UF", e.estado());
        ini.Texto("Emitente", "CNAE", e.cnae);
        ini.Inteiro("Emitente", "CRT", e.regime_tributario);
        ini.Texto("Emitente", "IdToken", e.ID_Token);
        ini.Texto("Emitente", "CSC_Token", e.CSC_Token);
        ini.Inteiro("Emitente", "VersaoQRCode", e.QRCodeVersao);
        ini.Texto("Emitente", "SerieCERTIF", e.SerieCertificado());
        ini.Texto("Emitente", "TipoCERTIF", e.TipoCertificado);
        ini.Texto("Emitente", "ValidCERTIF", e.ValidadeCertificado);

        ini.Texto("EMAIL", "NomeEnvio", conta.NomeEnvio);
        ini.Texto("EMAIL", "Envio", conta.EmailEnvio());
        ini.Texto("EMAIL", "HostSMTP", conta.HostSMTP);
        ini.Texto("EMAIL", "UserSMTP", conta.UserSMTP);
        // A password the last read could not restore goes back as the file
        // held it, unless the model was given another one since: saving the
        // model must not wipe it.
        const bool senhaNaoRestaurada = !FErroSenhaSMTP.empty() && conta.SenhaSMTP == FSenhaSMTPModelo;
        // Suppose the read failed while the model held "a". If it still holds "a", the stored
        // scrambled text goes back unchanged and the scrambler is not called, so the save works
        // even without its key. If it now holds "b", that is scrambled and replaces the old one;
        // should the key be missing then, Embaralhar raises before anything is written.
        ini.Texto("EMAIL", "SenhaSMTP", senhaNaoRestaurada ? FSenhaSMTPGuardada : Embaralhar(conta.SenhaSMTP));
        ini.Inteiro("EMAIL", "Porta", conta.Porta);
        ini.Booleano("EMAIL", "SSL", conta.SSL);
        ini.Booleano("EMAIL", "TLS", conta.TLS);
        ini.Booleano("EMAIL", "AutSeguro", conta.AutSeguro);
        ini.Ordinal("EMAIL", "Email_Modo_Envio", e.EmailEnviar.ModoEnvioEmail);

        ini.Inteiro("CONTIGENCIA", "Tentativas", Tentativas_Contigencia_TimeOut);
        ini.Inteiro("CONTIGENCIA", "Intervalo", Intervalo_Tentativas_Contigencia);

        ini.Texto("BDSQLite", "Banco", BancoSQLite);

        ini.Ordinal("DANFE", "Layout55", LayoutMod55);
        // The fields are not empty at this point, as the loops at the start filled in the
        // defaults.
        for (const ModeloImpressao& m : kModelos55)
            ini.Texto("DANFE", m.chave, this->*m.campo);
        ini.Booleano("DANFE", "QRCodeLateralMod65", QRCodeLateral);
        for (const ModeloImpressao& m : kModelos65)
            ini.Texto("DANFE", m.chave, this->*m.campo);
        ini.Texto("DANFE", "NomePrint55", NomePrint55);
        // Written as the text stands; LerDados does the normalising to an integer on the next
        // read.
        ini.Texto("DANFE", "Impressao55", Impressao55);
        ini.Texto("DANFE", "Impressao65", Impressao65);
        ini.Texto("DANFE", "NomePrint65", NomePrint65);
        ini.Texto("DANFE", "ArquivoLogoMarca", ArquivoLogoMarca);
        // The only step that touches the disk, so it has to stay after the last entry: a key added
        // below it would not be saved.
        ini.Gravar(*arquivo);
        return true;
    } catch (const std::exception& erro) {
        // Every failure leaves as a runtime_error with the file name in front; unlike in LerDados,
        // no error type is kept apart.
        throw std::runtime_error("Não Foi Possível Gravar em " + NomeIniFile + " " + erro.what());
    }
}
