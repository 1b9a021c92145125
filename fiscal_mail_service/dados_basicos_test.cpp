// Tests of TDadosBasicos over real files under a private ORVEK_ROOT: defaults,
// the typing rules of each key, the whole round trip, the writing rules and
// hostile files.
#include "fiscal_mail_service/dados_basicos.h"

#include <filesystem>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fiscal_mail_service/embaralhado_fixo_teste.h"
#include "fiscal_mail_service/erro_restauracao.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/ini_file.h"
#include "testing/scoped_orvek_root.h"

namespace fs = std::filesystem;
using orvek::testing::ScopedOrvekRoot;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Repeats the value of kNomeIniPadrao as a literal. If only the class constant changes, the tests
// look for the file in a different place from where the model writes it, and they fail.
constexpr const char* kIni = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini";
// Ends in a backslash because the expectations append a bare file name, as in kPrint +
// "EVENTOS.fr3".
constexpr const char* kPrint = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Print\\";

// Takes enums, booleans and integers alike. The cast to int64_t is needed because std::to_string
// does not accept a scoped enum, so true gives "1" and LT_TLSv1_3 gives "6".
template <typename E>
std::string N(E v)
{
    return std::to_string(static_cast<int64_t>(v));
}

// Every value of the model that the file carries, by key, to compare two models.
std::map<std::string, std::string> Retrato(const TDadosBasicos& d)
{
    // Certificado Tipo and Geral VersaoNFe are left out because GravarDados writes them as 1 and 4
    // whatever the model holds, so they cannot round trip. A key added to the file needs an entry
    // here and a value in Preencher, or EveryKeyRoundTrips does not notice its loss.
    const TEmitente& e = d.Emitente;
    const tBaseEmail& c = *e.EmailEnviar.DadosEmail;
    // The labels only have to be unique: a std::map built from a list keeps the first of two equal
    // labels and silently drops the other. That is why the contingency retries carry a prefix, as
    // Tentativas is already used by the web-service value.
    return {
        {"SSLLib", N(d.tpSSLLib)}, {"CryptLib", N(d.tpSSLCryptLib)}, {"HttpLib", N(d.tpHttpLib)},
        {"XmlSignLib", N(d.tpXmlSignLib)}, {"Solicitar", N(d.SolicitarCertificado)},
        {"ExibirErroSchema", N(d.ExibirErroSchema)}, {"FormatoAlerta", d.FormatoAlerta}, {"Verbose", N(d.Verbose)},
        {"ModoEnvio", N(d.ModoEnvio)}, {"AjustarAut", N(d.AjustarAut)}, {"Aguardar", N(d.Aguardar)},
        {"Tentativas", N(d.Tentativas)}, {"Intervalo", N(d.InterValo)}, {"TimeOut", N(d.TimeOut)},
        {"SSLType", N(d.tpSSLType)}, {"CodFilial", N(e.codigofilial)}, {"CNPJ", e.cnpj}, {"IE", e.inscricao()},
        {"RazaoSocial", e.razao_social}, {"Fantasia", e.fantasia}, {"Fone", e.telefone}, {"CEP", e.cep()},
        {"Logradouro", e.endereco()}, {"Numero", e.numero()}, {"Complemento", e.complemento},
        {"Bairro", e.bairro()}, {"CodCidade", N(e.codigo_ibge())}, {"Cidade", e.cidade}, {"UF", e.estado()},
        {"CNAE", e.cnae}, {"CRT", N(e.regime_tributario)}, {"IdToken", e.ID_Token}, {"CSC_Token", e.CSC_Token},
        {"VersaoQRCode", N(e.QRCodeVersao)}, {"SerieCERTIF", e.SerieCertificado()},
        {"TipoCERTIF", e.TipoCertificado}, {"ValidCERTIF", e.ValidadeCertificado}, {"NomeEnvio", c.NomeEnvio},
        {"Envio", c.EmailEnvio()}, {"HostSMTP", c.HostSMTP}, {"UserSMTP", c.UserSMTP},
        {"SenhaSMTP", c.SenhaSMTP}, {"Porta", N(c.Porta)}, {"SSL", N(c.SSL)}, {"TLS", N(c.TLS)},
        {"AutSeguro", N(c.AutSeguro)}, {"Email_Modo_Envio", N(e.EmailEnviar.ModoEnvioEmail)},
        {"CONTIGENCIA Tentativas", N(d.Tentativas_Contigencia_TimeOut)},
        {"CONTIGENCIA Intervalo", N(d.Intervalo_Tentativas_Contigencia)}, {"Banco", d.BancoSQLite},
        {"Layout55", N(d.LayoutMod55)}, {"Modelo55", d.ModeloDANFE55}, {"ModeloEventos", d.ModeloEventos},
        {"ModeloInutilizacao", d.ModeloInutilizacao}, {"Modelo65", d.ModeloDANFe65},
        {"QRCodeLateralMod65", N(d.QRCodeLateral)}, {"ModeloEventos65", d.ModeloEventos65},
        {"ModeloInutilizacao65", d.ModeloInutilizacao65}, {"NomePrint55", d.NomePrint55},
        {"Impressao55", d.Impressao55}, {"Impressao65", d.Impressao65}, {"NomePrint65", d.NomePrint65},
        {"ArquivoLogoMarca", d.ArquivoLogoMarca},
    };
}

// A model in which every value differs from its default.
void Preencher(TDadosBasicos& d)
{
    // Each value has to differ from what LerDados gives for an absent key. A value equal to that
    // default would still compare equal if its key were neither written nor read.
    TEmitente& e = d.Emitente;
    tBaseEmail& c = *e.EmailEnviar.DadosEmail;
    d.tpSSLLib = TSSLLib::libOpenSSL;
    d.tpSSLCryptLib = TSSLCryptLib::cryOpenSSL;
    d.tpHttpLib = TSSLHttpLib::httpOpenSSL;
    d.tpXmlSignLib = TSSLXmlSignLib::xsXmlSec;
    d.SolicitarCertificado = true;
    d.ExibirErroSchema = true;
    // Accents, double quotes and a semicolon inside the value must come back unchanged, so the
    // reader may neither strip the quotes nor cut the text at the semicolon.
    d.FormatoAlerta = "%MSG% \"citado\" ; não é comentário";
    d.Verbose = true;
    d.ModoEnvio = TModoEnvioFiscal::mSicrono;
    d.AjustarAut = true;
    d.Aguardar = 2500;
    d.Tentativas = -7;
    d.InterValo = 2147483647;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int. With the line above,
    // it covers both ends of the int32_t range.
    d.TimeOut = -2147483647 - 1;
    d.tpSSLType = TSSLType::LT_TLSv1_3;
    e.codigofilial = 12;
    e.cnpj = "11222333000181";
    // The state goes in before the registration because the inscricao setter checks its number
    // against the state held at that moment. The number that follows is valid for SP.
    e.estado("SP");
    e.inscricao("110042490114");
    e.razao_social = "Padaria São João Ltda";
    e.fantasia = "Pão Quente";
    e.telefone = "1133334444";
    e.cep("01001000");
    e.endereco("Praça da Sé");
    e.numero("S/N");
    e.complemento = "sala 2";
    e.bairro("Sé");
    e.codigo_ibge(3550308);
    e.cidade = "São Paulo";
    e.cnae = "1091101";
    e.regime_tributario = 3;
    e.ID_Token = "000001";
    e.CSC_Token = "CSC-TOKEN";
    e.QRCodeVersao = 3;
    e.SerieCertificado("5A3F");
    e.TipoCertificado = "A1";
    e.ValidadeCertificado = "31/12/2027";
    c.NomeEnvio = "Fiscal";
    c.EmailEnvio("fiscal@example.com");
    c.HostSMTP = "smtp.example.com";
    c.UserSMTP = "fiscal";
    // Contains spaces, an equals sign and a semicolon, which have a meaning in an ini line. Only
    // the scrambled form reaches the file, and restoring it must give back this exact text.
    c.SenhaSMTP = "s3nh@ = ;x";
    c.Porta = 587;
    c.SSL = true;
    c.TLS = true;
    c.AutSeguro = true;
    // An absent Email_Modo_Envio reads as mAguardarResposta, so mFila shows that the key was
    // really carried by the file.
    e.EmailEnviar.ModoEnvioEmail = TModoEnvioEmail::mFila;
    d.Tentativas_Contigencia_TimeOut = 9000;
    d.Intervalo_Tentativas_Contigencia = 3000;
    d.BancoSQLite = "D:\\Dados\\Transmissoes.db";
    // tiSemGeracao would be corrected to tiRetrato on writing, and tiRetrato is what an absent key
    // reads as. tiPaisagem is neither, so it proves the round trip.
    d.LayoutMod55 = TpcnTipoImpressao::tiPaisagem;
    d.ModeloDANFE55 = "D:\\m55.fr3";
    d.ModeloEventos = "D:\\ev.fr3";
    d.ModeloInutilizacao = "D:\\in.fr3";
    d.ModeloDANFe65 = "D:\\m65.fr3";
    d.QRCodeLateral = true;
    d.ModeloEventos65 = "D:\\ev65.fr3";
    d.ModeloInutilizacao65 = "D:\\in65.fr3";
    d.NomePrint55 = "Laser";
    // Must be plain decimal text without leading zeros, because reading passes it through an
    // integer: "007" would come back as "7" and the comparison would fail.
    d.Impressao55 = "3";
    d.Impressao65 = "2";
    d.NomePrint65 = "Térmica";
    d.ArquivoLogoMarca = "D:\\logo.png";
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own root and
// no settings file left by another.
class DadosBasicosTest : public ::testing::Test {
protected:
    // Creates the folder but not the file. GravarDados raises when the folder is missing, while
    // LerDados accepts a missing file.
    void SetUp() override { fs::create_directories(root.native(kIni).parent_path()); }
    std::string Arquivo() const { return orvek::testing::readFile(root.native(kIni)); }
    void Escrever(const std::string& pConteudo) const { root.writeFile(kIni, pConteudo); }
    ScopedOrvekRoot root;
};

TEST_F(DadosBasicosTest, MissingFileReadsAsDefaults)
{
    // A model that has read nothing differs from one that read a missing file: BancoSQLite goes
    // from empty to kBancoPadrao, LayoutMod55 from 0 to 1, TipoCertificado from 0 to 1 and
    // Impressao55 from empty to "1".
    TDadosBasicos d;
    ASSERT_TRUE(d.LerDados());
    EXPECT_EQ(d.ModoEnvioEmail(), TModoEnvioEmail::mAguardarResposta);
    EXPECT_EQ(d.BancoSQLite, TDadosBasicos::kBancoPadrao);
    EXPECT_EQ(d.LayoutMod55, TpcnTipoImpressao::tiRetrato);
    EXPECT_EQ(d.ModeloDANFE55, std::string(kPrint) + "DANFe_Modelo_001.fr3");
    EXPECT_EQ(d.ModeloEventos, std::string(kPrint) + "EVENTOS.fr3");
    EXPECT_EQ(d.ModeloInutilizacao, std::string(kPrint) + "INUTILIZACAO.fr3");
    EXPECT_EQ(d.ModeloDANFe65, std::string(kPrint) + "DANFeNFCe.fr3");
    EXPECT_EQ(d.ModeloEventos65, std::string(kPrint) + "EventosNFCe.fr3");
    EXPECT_EQ(d.ModeloInutilizacao65, std::string(kPrint) + "INUTILIZACAONFCE.fr3");
    EXPECT_EQ(d.Impressao55, "1");
    EXPECT_EQ(d.Impressao65, "0");
    EXPECT_EQ(d.TipoCertificado, 1);
    EXPECT_EQ(d.VersaoNFe, 4);
    EXPECT_EQ(d.tpSSLLib, TSSLLib::libWinCrypt);
    EXPECT_EQ(d.tpSSLType, TSSLType::LT_TLSv1_2);
    EXPECT_EQ(d.FormatoAlerta, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    // An absent CodFilial gives 0, whereas a present one that is no integer gives 1, as
    // TypingRulesOfTheKeys shows.
    EXPECT_EQ(d.Emitente.codigofilial, 0);
    EXPECT_EQ(d.Emitente.EmailEnviar.DadosEmail->SenhaSMTP, "");
    // Reading leaves the disk alone: the defaults stay in the model until GravarDados is called.
    EXPECT_FALSE(fs::exists(root.native(kIni)));
}

TEST_F(DadosBasicosTest, SendingModeOpensTheQueueOnlyOnExactlyZero)
{
    // Blanks around the number are ignored, and text that is no integer, or is empty, falls back
    // to mAguardarResposta. Integers without a named mode are kept as they are.
    const struct {
        const char* valor;
        TModoEnvioEmail modo;
    } casos[] = {
        {"0", TModoEnvioEmail::mFila},
        {" 0 ", TModoEnvioEmail::mFila},
        {"1", TModoEnvioEmail::mAguardarResposta},
        {"2", static_cast<TModoEnvioEmail>(2)},
        {"256", static_cast<TModoEnvioEmail>(256)}, // its low byte is 0: still not the queue
        {"abc", TModoEnvioEmail::mAguardarResposta},
        {"", TModoEnvioEmail::mAguardarResposta},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor);
        Escrever(std::string("[EMAIL]\r\nEmail_Modo_Envio=") + caso.valor + "\r\n");
        // A new model for each row, so that nothing read from the previous row's file can pass for
        // the result of this one.
        TDadosBasicos d;
        ASSERT_TRUE(d.LerDados());
        EXPECT_EQ(d.ModoEnvioEmail(), caso.modo);
        // Guards against comparing a narrowed value. The CryptLib key keeps only the low byte, so
        // 257 becomes 1; by that rule 256 would become 0 here and open the queue.
        EXPECT_EQ(d.ModoEnvioEmail() == TModoEnvioEmail::mFila, caso.modo == TModoEnvioEmail::mFila);
    }
}

TEST_F(DadosBasicosTest, TypingRulesOfTheKeys)
{
    // Mixes values that are no integer, are too large, are empty or use another notation, so that
    // each key shows its own fallback. The fallbacks differ from key to key and cannot be merged
    // into one rule.
    Escrever("[Certificado]\r\nSSLLib=abc\r\nCryptLib=257\r\nSolicitar=2\r\nTipo=x\r\n"
             "[Geral]\r\nVersaoNFe=3\r\nVerbose=-1\r\nExibirErroSchema=sim\r\n"
             "[WebService]\r\nAguardar=1.5\r\nTimeOut=99999999999\r\nSSLType=$6\r\n"
             "[Emitente]\r\nCodFilial=abc\r\nCodCidade=x\r\nCRT=\r\n"
             "[BDSQLite]\r\nBanco=   \r\n"
             "[DANFE]\r\nLayout55=0\r\nImpressao55=007\r\nImpressao65=\r\nModelo55=\r\n");
    TDadosBasicos d;
    ASSERT_TRUE(d.LerDados());
    EXPECT_EQ(d.tpSSLLib, TSSLLib::libWinCrypt);           // no integer: the current value
    EXPECT_EQ(d.tpSSLCryptLib, TSSLCryptLib::cryOpenSSL);  // 257 keeps its low byte, 1
    EXPECT_TRUE(d.SolicitarCertificado);                   // any integer but 0
    // The member starts at 0, so this 1 comes from reading the unusable "x".
    EXPECT_EQ(d.TipoCertificado, 1);
    EXPECT_EQ(d.VersaoNFe, 3);
    EXPECT_TRUE(d.Verbose);
    EXPECT_FALSE(d.ExibirErroSchema);
    // "1.5" is rejected as a whole and not cut to 1, so the default stands.
    EXPECT_EQ(d.Aguardar, 1000);
    EXPECT_EQ(d.TimeOut, 5000); // does not fit: the default
    EXPECT_EQ(d.tpSSLType, TSSLType::LT_TLSv1_3); // hexadecimal, as the run-time reads it
    EXPECT_EQ(d.Emitente.codigofilial, 1);
    // The unusable city code becomes 0 and still goes through the checking setter, which adds the
    // IBGE message expected at the end of this test.
    EXPECT_EQ(d.Emitente.codigo_ibge(), 0);
    EXPECT_EQ(d.Emitente.regime_tributario, 1);
    // A value made only of blanks counts as empty and takes the default path.
    EXPECT_EQ(d.BancoSQLite, TDadosBasicos::kBancoPadrao);
    EXPECT_EQ(d.LayoutMod55, TpcnTipoImpressao::tiRetrato);
    // Although the member is text, the key is read as an integer and turned back into text, so
    // "007" becomes 7 and then "7". The empty Impressao65 takes its default, 0.
    EXPECT_EQ(d.Impressao55, "7");
    EXPECT_EQ(d.Impressao65, "0");
    EXPECT_EQ(d.ModeloDANFE55, std::string(kPrint) + "DANFe_Modelo_001.fr3");
    EXPECT_THAT(d.Emitente.Erros, ::testing::Contains("Código IBGE Inválido."));
}

TEST_F(DadosBasicosTest, RegistrationIsCheckedBeforeTheStateIsRead)
{
    Escrever("[Emitente]\r\nIE=110042490114\r\nUF=SP\r\n");
    TDadosBasicos d;
    ASSERT_TRUE(d.LerDados());
    EXPECT_EQ(d.Emitente.estado(), "SP");
    EXPECT_EQ(d.Emitente.codigoUF, 35);
    // LerDados hands IE to its setter before it reads UF, so the number is checked while no state
    // is held. The message therefore ends right after "UF : ". Reading UF first would change which
    // messages users see.
    EXPECT_THAT(d.Emitente.Erros, ::testing::Contains("Inscrição Estadual Inválida para UF : "));
    // Read again, the state held is SP and the same registration passes.
    d.Emitente.Erros.clear();
    // The clearing above ensures that a message found now comes from this second read.
    ASSERT_TRUE(d.LerDados());
    EXPECT_THAT(d.Emitente.Erros, Not(::testing::Contains(HasSubstr("Inscrição"))));
}

TEST_F(DadosBasicosTest, EveryKeyRoundTrips)
{
    TDadosBasicos escrito;
    Preencher(escrito);
    ASSERT_TRUE(escrito.GravarDados());
    // A second model, so that equal values can only have come through the file.
    TDadosBasicos lido;
    ASSERT_TRUE(lido.LerDados());
    // The portrait of the written model is taken after GravarDados, so both sides include the
    // corrections made while writing.
    EXPECT_EQ(Retrato(lido), Retrato(escrito));
    EXPECT_EQ(lido.ModoEnvioEmail(), TModoEnvioEmail::mFila);

    // The file: the eight sections in order, the password scrambled.
    const fs::path arquivo = root.native(kIni);
    EXPECT_THAT(orvek::platform::iniSectionNames(arquivo),
                ::testing::ElementsAre("Certificado", "Geral", "WebService", "Emitente", "EMAIL", "CONTIGENCIA",
                                       "BDSQLite", "DANFE"));
    EXPECT_THAT(Arquivo(), Not(HasSubstr("s3nh@")));
    const std::string senha = orvek::platform::iniReadString(arquivo, "EMAIL", "SenhaSMTP", "");
    // "D" restores the scrambled text with the key of this test's root.
    EXPECT_EQ(TOrvekUtil::Criptografia("D", senha), "s3nh@ = ;x");
    EXPECT_EQ(escrito.Emitente.EmailEnviar.DadosEmail->SenhaSMTP, "s3nh@ = ;x"); // the model keeps it plain
    EXPECT_EQ(orvek::platform::iniKeyNames(arquivo, "DANFE"),
              (std::vector<std::string>{"Layout55", "Modelo55", "ModeloEventos", "ModeloInutilizacao", "Modelo65",
                                        "QRCodeLateralMod65", "ModeloEventos65", "ModeloInutilizacao65",
                                        "NomePrint55", "Impressao55", "Impressao65", "NomePrint65",
                                        "ArquivoLogoMarca"}));
}

TEST_F(DadosBasicosTest, WritingCorrectsTheModelAndFixesTwoKeys)
{
    TDadosBasicos d;
    d.TipoCertificado = 7;
    // Reading honours a 3 in the file, but writing puts 4, so loading and saving a file changes
    // this key.
    d.VersaoNFe = 3;
    ASSERT_TRUE(d.GravarDados());
    const fs::path arquivo = root.native(kIni);
    EXPECT_EQ(orvek::platform::iniReadString(arquivo, "Certificado", "Tipo", ""), "1");
    EXPECT_EQ(orvek::platform::iniReadString(arquivo, "Geral", "VersaoNFe", ""), "4");
    // The "?" fallback tells a key that is present but empty from an absent one, which would
    // return "?". An empty password is written as empty text.
    EXPECT_EQ(orvek::platform::iniReadString(arquivo, "EMAIL", "SenhaSMTP", "?"), "");
    EXPECT_EQ(d.BancoSQLite, TDadosBasicos::kBancoPadrao);
    EXPECT_EQ(d.LayoutMod55, TpcnTipoImpressao::tiRetrato);
    EXPECT_EQ(d.ModeloInutilizacao65, std::string(kPrint) + "INUTILIZACAONFCE.fr3");
    EXPECT_EQ(orvek::platform::iniReadString(arquivo, "DANFE", "Layout55", ""), "1");
    EXPECT_EQ(orvek::platform::iniReadString(arquivo, "DANFE", "Impressao55", "?"), ""); // as held
}

TEST_F(DadosBasicosTest, ExistingKeysKeepTheirPlaceAndForeignLinesStay)
{
    Escrever("; escrito pela biblioteca\r\n[DANFE]\r\nNomePrint65=Velha\r\nOutra=1\r\n[Extra]\r\nChave=valor\r\n");
    TDadosBasicos d;
    d.NomePrint65 = "Nova";
    ASSERT_TRUE(d.GravarDados());
    const std::string texto = Arquivo();
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning of the file. The value is replaced on its own line, and the comment and the
    // unknown key Outra keep their places.
    EXPECT_EQ(texto.rfind("; escrito pela biblioteca\r\n[DANFE]\r\nNomePrint65=Nova\r\nOutra=1\r\n", 0), 0u) << texto;
    EXPECT_THAT(texto, HasSubstr("[Extra]\r\nChave=valor\r\n"));
    // Sections already present stay where they were and the missing ones are appended in writing
    // order. DANFE, normally last, exists already, which leaves BDSQLite at the end.
    EXPECT_EQ(orvek::platform::iniSectionNames(root.native(kIni)).back(), "BDSQLite");
}

TEST_F(DadosBasicosTest, HostileFiles)
{
    // A CP1252 file, as the library writes it on Windows.
    Escrever("[Emitente]\r\nRazaoSocial=Padaria S\xe3o Jo\xe3o\r\n");
    TDadosBasicos cp1252;
    ASSERT_TRUE(cp1252.LerDados());
    EXPECT_EQ(cp1252.Emitente.razao_social, "Padaria São João");

    // Huge values and a huge file of junk around them.
    const std::string enorme(1 << 16, 'x');
    // Puts 20000 empty lines before the section and, after it, an unclosed bracket, a line without
    // a key name and 5000 brackets. The 65536-character value between them must arrive uncut.
    Escrever(std::string(20000, '\n') + "[Geral]\r\nFormatoAlerta=" + enorme + "\r\n[\r\n=\r\n" +
             std::string(5000, '[') + "\r\n");
    TDadosBasicos grande;
    ASSERT_TRUE(grande.LerDados());
    EXPECT_EQ(grande.FormatoAlerta, enorme);

    // Binary junk reads as defaults.
    Escrever(std::string("\0\xff\xfe\x01[EMAIL\0]\r\n", 12));
    TDadosBasicos lixo;
    ASSERT_TRUE(lixo.LerDados());
    EXPECT_EQ(lixo.ModoEnvioEmail(), TModoEnvioEmail::mAguardarResposta);
}

TEST_F(DadosBasicosTest, FailuresNameTheFileAndNeverThePassword)
{
    TDadosBasicos quebra;
    // Written as it stands, this value would open a second [Certificado] section and set SSLLib.
    // GravarDados refuses a line break in a value, and the message names the key.
    quebra.NomePrint55 = "linha\r\n[Certificado]\r\nSSLLib=0";
    try {
        quebra.GravarDados();
        FAIL() << "a value with a line break was written";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::string("Não Foi Possível Gravar em ") + kIni + " "));
        EXPECT_THAT(e.what(), HasSubstr("NomePrint55"));
    }
    EXPECT_FALSE(fs::exists(root.native(kIni))); // nothing half written

    TDadosBasicos semPasta;
    semPasta.NomeIniFile = "D:\\Falta\\Orvek_DLL.ini";
    EXPECT_THROW(semPasta.GravarDados(), std::runtime_error);
    TDadosBasicos relativo;
    // The two directions treat a relative name differently: reading yields the defaults, writing
    // raises.
    relativo.NomeIniFile = "..\\Orvek_DLL.ini";
    EXPECT_TRUE(relativo.LerDados());
    EXPECT_THROW(relativo.GravarDados(), std::runtime_error);

    // Without the scrambler's key the password cannot be restored: reading
    // fails, and the message carries neither the scrambled nor a plain value.
    TDadosBasicos comSenha;
    comSenha.Emitente.EmailEnviar.DadosEmail->SenhaSMTP = "segredo-smtp";
    comSenha.Emitente.EmailEnviar.ModoEnvioEmail = TModoEnvioEmail::mAguardarResposta;
    // BDSQLite is read after EMAIL, so a path other than the default shows below that reading went
    // on past the password.
    comSenha.BancoSQLite = "D:\\Outro\\Transmissoes.db";
    ASSERT_TRUE(comSenha.GravarDados());
    const std::string embaralhada = orvek::platform::iniReadString(root.native(kIni), "EMAIL", "SenhaSMTP", "");
    // This file holds the scrambler key. Saving above needed it, so it can only be removed now.
    fs::remove(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini"));
    TDadosBasicos leitura;
    try {
        leitura.LerDados();
        FAIL() << "a password was read without the key";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::string("Não Foi Possível Ler em ") + kIni + " "));
        EXPECT_THAT(e.what(), Not(HasSubstr(embaralhada)));
        EXPECT_THAT(e.what(), Not(HasSubstr("segredo-smtp")));
    }
    EXPECT_EQ(leitura.Emitente.EmailEnviar.DadosEmail->UserSMTP, ""); // what was read before stays
    // The keys after the password are read all the same: the sending mode
    // above all, which decides whether the service works the queue.
    EXPECT_EQ(leitura.ModoEnvioEmail(), TModoEnvioEmail::mAguardarResposta);
    EXPECT_EQ(leitura.BancoSQLite, "D:\\Outro\\Transmissoes.db");
    // This model holds a plain password and has no stored text to fall back on, so without a key
    // it cannot be scrambled and the save fails.
    EXPECT_THROW(comSenha.GravarDados(), std::runtime_error);
}

TEST_F(DadosBasicosTest, ASenhaSmtpScrambledUnderAnotherKeyIsAKeyMismatchAndIsNeverWrittenBack)
{
    const std::string guardada = EmbaralhadoFixo("segredo-smtp");
    Escrever("[EMAIL]\r\nUserSMTP=fiscal\r\nSenhaSMTP=" + guardada + "\r\nEmail_Modo_Envio=0\r\n");
    // Must come after the password was scrambled and before the read, so that the key in force no
    // longer matches the stored text.
    root.setAnotherScramblerKey();

    TDadosBasicos d;
    // A marker that shows whether the failed read touched the password.
    d.Emitente.EmailEnviar.DadosEmail->SenhaSMTP = "antes";
    try {
        d.LerDados();
        FAIL() << "a password restored under another key was taken";
    } catch (const TErroRestauracao& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::string("Não Foi Possível Ler em ") + kIni + " "));
        EXPECT_THAT(e.what(), HasSubstr("[EMAIL] SenhaSMTP não restaura um texto legível"));
        EXPECT_THAT(e.what(), HasSubstr("[Seguranca] Chave"));
        EXPECT_THAT(e.what(), HasSubstr("não confere"));
        EXPECT_THAT(e.what(), Not(HasSubstr(guardada)));
    }
    // The reason stays available after the exception, so a caller can still report it later.
    EXPECT_THAT(d.ErroSenhaSMTP(), HasSubstr(std::string("\"") + kIni + "\": [EMAIL] SenhaSMTP"));
    EXPECT_EQ(d.Emitente.EmailEnviar.DadosEmail->SenhaSMTP, "antes"); // the garbage is not kept
    EXPECT_EQ(d.ModoEnvioEmail(), TModoEnvioEmail::mFila);

    // Saving the model back keeps the stored password as the file held it;
    // a password given since is scrambled under the key in force.
    ASSERT_TRUE(d.GravarDados());
    EXPECT_EQ(orvek::platform::iniReadString(root.native(kIni), "EMAIL", "SenhaSMTP", ""), guardada);
    // Now the password differs from what the failed read left, so it replaces the stored text.
    d.Emitente.EmailEnviar.DadosEmail->SenhaSMTP = "nova-senha";
    ASSERT_TRUE(d.GravarDados());
    TDadosBasicos relida;
    ASSERT_TRUE(relida.LerDados());
    EXPECT_EQ(relida.Emitente.EmailEnviar.DadosEmail->SenhaSMTP, "nova-senha");
    // A successful read leaves no reason behind.
    EXPECT_EQ(relida.ErroSenhaSMTP(), "");
}

} // namespace
