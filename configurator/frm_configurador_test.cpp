// The settings window driven by its widgets: start-up and load, the radio
// rules, save and the file it writes, test, factory defaults, path pickers
// and the close question.
#include "configurator/frm_configurador_fixture.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <QApplication>
#include <QCursor>

#include "foundation/orvek_util_criptografia.h"

namespace {

const std::string kCaminhoServidorNaoInformado = "Caminho do Servidor.Ini não informado, favor verificar.";

// Passing 0 to rfind lets a match start at index 0 alone, so this is a prefix test and not a
// search. It serves the boxes whose text goes on with a path or a system error that the tests
// don't fix word for word.
bool Comeca(const std::string& pTexto, const std::string& pInicio) { return pTexto.rfind(pInicio, 0) == 0; }

} // namespace

using FrmConfiguradorTest = FrmConfiguradorFixture;

// No settings file is written before Abrir, so every expected value here is a default. The texts
// are compared as a whole vector, so a second box would fail the test as surely as a missing one.
TEST_F(FrmConfiguradorTest, FirstStartWithoutSettingsFileSelectsBothGroupsAndGoesOn) {
    TfrmConfigurador& janela = Abrir();
    EXPECT_EQ(Item("grpOrigenAtualiza"), 0);
    EXPECT_EQ(Item("grpBancoDados"), 0);
    // A new computer: no SERVIDOR.INI, PostgreSQL chosen. Said once, and the
    // window is still built.
    EXPECT_EQ(Textos(), std::vector<std::string>{kCaminhoServidorNaoInformado});
    // The check above doesn't stop the test when it fails. The at() call then throws on an empty
    // list, where an index would read past its end.
    EXPECT_EQ(mensagens.Caixas.at(0).Tipo, TTipoMensagem::MAviso);
    EXPECT_FALSE(janela.BotoesRegistroHabilitados());
    EXPECT_FALSE(Edit("edtCNPJ")->isEnabled());
    EXPECT_TRUE(W<TGrupoRadio>("grpBancoDados")->isEnabled());
    EXPECT_EQ(W<QSpinBox>("spTimeOut")->value(), 30);
    EXPECT_NE(janela.windowTitle().indexOf(QString::fromUtf8(" - Versão.: ")), -1);
    EXPECT_EQ(janela.CaminhoServicoEXE(), "C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe");
    EXPECT_FALSE(janela.Gravado());
    EXPECT_EQ(Chave("Tempo", "Minutos"), "30"); // the singleton wrote its defaults
}

TEST_F(FrmConfiguradorTest, LoadsSqliteWithThePlainCnpjAndChecksTheLocalDatabase) {
    // The folder stands in small letters here, while the update folder is expected in capitals,
    // closed by a backslash.
    raiz.writeFile(kServidorIni, "[Servidor]\r\nPath=c:\\rez7\\veltra\\server\r\n");
    // This file makes the DATA folder exist without a PDV.INI in it. The point-of-sale edit must
    // therefore stay empty because of the missing file, not because the folder is absent.
    raiz.writeFile("C:\\SISTEMAS\\PDVORVEK\\DATA\\LIXO.TXT", "");
    // The back-office folder is stored with blanks on both sides and no final backslash. The edit
    // must show it trimmed and closed: "  C:\REZ7\VELTRA  " becomes "C:\REZ7\VELTRA\".
    Ini("[Geral]\r\nOrigem=0\r\nBanco=1\r\nCNPJ=" + TOrvekUtil::Criptografia("C", "11222333000181") +
        "\r\n[Pasta]\r\nVeltra=  C:\\REZ7\\VELTRA  \r\nPDVORVEK=C:\\SISTEMAS\\PDVORVEK\r\n[Tempo]\r\nMinutos=45\r\n");
    TfrmConfigurador& janela = Abrir();
    EXPECT_EQ(Textos(), std::vector<std::string>{});
    EXPECT_EQ(Item("grpBancoDados"), 1);
    EXPECT_TRUE(Edit("edtCNPJ")->isEnabled());
    EXPECT_EQ(Edit("edtCNPJ")->text(), "11222333000181");
    EXPECT_EQ(Edit("edtPathVeltra")->text(), "C:\\REZ7\\VELTRA\\");
    EXPECT_EQ(Edit("edtPathPDV")->text(), ""); // its DATA\PDV.INI is missing
    EXPECT_EQ(Edit("edtPathAtualiza")->text(), "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\");
    EXPECT_EQ(W<QSpinBox>("spTimeOut")->value(), 45);
    EXPECT_EQ(dm.FServidorIni, "SQLite");
    EXPECT_TRUE(janela.BotoesRegistroHabilitados());
    EXPECT_EQ(LinhasEstacao(), 0); // the tables exist; the station is written on save or test
    EXPECT_FALSE(janela.Gravado());
}

// The file asks for origin 1 and database 1, which the window doesn't allow together. Origin wins:
// the database falls back to 0, its group is locked and the CNPJ edit with it.
TEST_F(FrmConfiguradorTest, RedeLocalForcesPostgresAlsoAgainstTheFile) {
    VeltraSemServidor();
    Ini("[Geral]\r\nOrigem=1\r\nBanco=1\r\n[Pasta]\r\nVeltra=C:\\REZ7\\VELTRA\\\r\n");
    Abrir();
    EXPECT_EQ(Item("grpOrigenAtualiza"), 1);
    EXPECT_EQ(Item("grpBancoDados"), 0);
    EXPECT_FALSE(W<TGrupoRadio>("grpBancoDados")->isEnabled());
    EXPECT_FALSE(Edit("edtCNPJ")->isEnabled());
    EXPECT_EQ(dm.FServidorIni, kServidorIni);
    // The table check ran on the refusing server and said so in one box.
    ASSERT_EQ(mensagens.Caixas.size(), 1u);
    EXPECT_TRUE(Comeca(mensagens.Caixas[0].Mensagem, "Erro ao Validar Banco de Dados")) << mensagens.Caixas[0].Mensagem;

    // The same rule is now driven by clicks instead of by the file. Origin 0 unlocks the database
    // group, SQLite can be chosen and the module follows it; going back to origin 1 must undo that
    // choice and return the database to 0.
    Escolher("grpOrigenAtualiza", 0);
    EXPECT_TRUE(W<TGrupoRadio>("grpBancoDados")->isEnabled());
    Escolher("grpBancoDados", 1);
    EXPECT_EQ(dm.FServidorIni, "SQLite");
    EXPECT_TRUE(Edit("edtCNPJ")->isEnabled());
    Escolher("grpOrigenAtualiza", 1);
    EXPECT_EQ(Item("grpBancoDados"), 0);
}

TEST_F(FrmConfiguradorTest, HostileSettingsFileLoadsWithoutHarm) {
    struct Caso {
        const char* nome;
        std::string conteudo;
        int origem, banco;
    };
    // Out-of-range choices end at the nearest valid item: Origem=7 gives 1 and Banco=-3 gives 0.
    // In the cut file Banco=1 still counts, though the lines after it are broken. The binary case
    // states its length, 16 written characters plus the closing NUL, because a string built from
    // the bare literal would end at the NUL inside the section name.
    const Caso casos[] = {
        {"wrong types, out of range, network and relative folders, a huge line",
         "[Geral]\r\nOrigem=7\r\nBanco=-3\r\nCNPJ=ZZ\"'\r\nFalhaPG=abc\r\n[Tempo]\r\nMinutos=99999999999\r\n"
         "[Pasta]\r\nVeltra=\\\\SRV\\VELTRA\r\nPDVORVEK=..\\..\\etc\r\n" +
             std::string(200000, 'x') + "\r\n",
         1, 0},
        {"cut in the middle of a scrambled value and of a section name",
         "[Geral]\r\nBanco=1\r\nCNPJ=" + TOrvekUtil::Criptografia("C", "11222333000181").substr(0, 7) +
             "\r\n[Tem",
         0, 1},
        {"binary noise", std::string("\xff\xfe[\0Geral]\r\n\x01\x02=\x03", 17), 0, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The order matters between cases: the window goes first, then the settings singleton,
        // then the new file is written. If the singleton were kept, Abrir would work with the
        // settings of the case before.
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        Ini(caso.conteudo);
        Abrir();
        EXPECT_EQ(Item("grpOrigenAtualiza"), caso.origem);
        EXPECT_EQ(Item("grpBancoDados"), caso.banco);
        // The whole stored value, whatever its length.
        EXPECT_EQ(Edit("edtCNPJ")->text().toStdString(), TOrvek_UpdateConfig::GetInstance().CNPJ());
        EXPECT_EQ(Edit("edtPathPDV")->text(), "");
        // The stored 99999999999 doesn't fit a 32-bit int, so the test asks for no exact result,
        // just for one within 30 to 1440.
        const int tempo = W<QSpinBox>("spTimeOut")->value();
        EXPECT_TRUE(tempo >= 30 && tempo <= 1440) << tempo;
        EXPECT_FALSE(janela->Gravado());
    }
}

TEST_F(FrmConfiguradorTest, AStoredCnpjLongerThanWhatMayBeTypedLoadsWholeAndIsNotRefused) {
    const std::string formatado = "11.222.333/0001-81"; // 18 characters; the edit takes 14 typed
    struct Caso {
        const char* nome;
        int banco;
        const char* botao;
        std::string primeiraCaixa;
    };
    // The long number is met in two ways. With SQLite the edit is enabled and its value goes
    // through a save; with PostgreSQL the edit is disabled, so the click must get as far as the
    // table check instead of stopping at the CNPJ.
    const Caso casos[] = {
        {"SQLite: saved back whole", 1, "cxBtGravar", "Dados gravados com sucesso"},
        {"PostgreSQL: the disabled edit does not block the test", 0, "btnTestarConexao",
         "Erro ao Validar Banco de Dados"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        VeltraSemServidor();
        Ini("[Geral]\r\nOrigem=0\r\nBanco=" + std::to_string(caso.banco) + "\r\nCNPJ=" +
            TOrvekUtil::Criptografia("C", formatado) + "\r\n[Pasta]\r\nVeltra=C:\\REZ7\\VELTRA\\\r\n");
        Abrir();
        EXPECT_EQ(Edit("edtCNPJ")->text().toStdString(), formatado);
        // Loading with PostgreSQL already puts up a box about the refusing server. Without this
        // clear, the first box examined below would be that one and not the answer to the click.
        mensagens.Caixas.clear();
        Clicar(caso.botao);
        ASSERT_FALSE(mensagens.Caixas.empty());
        EXPECT_TRUE(Comeca(mensagens.Caixas[0].Mensagem, caso.primeiraCaixa)) << mensagens.Caixas[0].Mensagem;
        // For SQLite this reads what the save wrote; for PostgreSQL it shows that the connection
        // test left the stored value as it was.
        EXPECT_EQ(TOrvekUtil::Criptografia("D", Chave("Geral", "CNPJ")), formatado);
    }

    // Typing never makes it longer than it was loaded; once within the limit
    // the limit is back.
    QLineEdit* cnpj = Edit("edtCNPJ");
    // The loop ends with the PostgreSQL window open, where the CNPJ edit is disabled. Choosing
    // SQLite enables it so that it takes the keys below.
    Escolher("grpBancoDados", 1);
    cnpj->setFocus();
    cnpj->end(false);
    QTest::keyClicks(cnpj, "9");
    EXPECT_EQ(cnpj->text().toStdString(), formatado);
    QTest::keyClick(cnpj, Qt::Key_Backspace);
    EXPECT_EQ(cnpj->text().toStdString(), formatado.substr(0, 17));
    // The text is now back within the limit, so the usual 14 characters apply: of the 18 digits
    // typed, the last four are dropped.
    Digitar("edtCNPJ", "112223330001819999");
    EXPECT_EQ(cnpj->text(), "11222333000181");
}

// One cause, an unreadable key, would otherwise show up as several unrelated faults: a login that
// can't be restored, an empty CNPJ. The test wants a single box that names the cause, for both
// databases.
TEST_F(FrmConfiguradorTest, AScramblerKeyThatCannotBeReadIsSaidOnceAtStartNotAsABadLogin) {
    const std::filesystem::path implantacao = raiz.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini");
    for (int banco : {0, 1}) {
        SCOPED_TRACE(banco == 0 ? "PostgreSQL with a correct SERVIDOR.INI" : "SQLite with a stored CNPJ");
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        // The previous pass left a folder at this path. It has to go before the example file can
        // be copied there, and the file must be back before Criptografia is called to prepare the
        // stored values.
        std::filesystem::remove_all(implantacao);
        std::filesystem::copy_file(orvek::testing::exampleDeploySettings(), implantacao);
        VeltraSemServidor(); // scrambled while the key could be read
        Ini("[Geral]\r\nBanco=" + std::to_string(banco) + "\r\nCNPJ=" +
            TOrvekUtil::Criptografia("C", "11222333000181") + "\r\n[Pasta]\r\nVeltra=C:\\REZ7\\VELTRA\\\r\n");
        // Unreadable for every user, root included (the reader of a root-only file).
        std::filesystem::remove(implantacao);
        // A folder in place of the file makes the read fail even for root, whom file permissions
        // wouldn't stop.
        std::filesystem::create_directory(implantacao);
        mensagens.Caixas.clear();
        Abrir();
        ASSERT_EQ(Textos().size(), 1u);
        EXPECT_TRUE(Comeca(Textos()[0], "A chave de criptografia não pode ser lida: ")) << Textos()[0];
        EXPECT_NE(Textos()[0].find("não pode ser lido pelo usuário"), std::string::npos) << Textos()[0];
        EXPECT_EQ(Textos()[0].find("inválido"), std::string::npos) << Textos()[0];
        EXPECT_EQ(Edit("edtCNPJ")->text(), "");
    }
    // A test asked for later names the same reason for the login.
    Escolher("grpBancoDados", 0);
    mensagens.Caixas.clear();
    Clicar("btnTestarConexao");
    ASSERT_FALSE(Textos().empty());
    EXPECT_TRUE(Comeca(Textos()[0], "\"" + std::string(kServidorIni) + "\": [PGSQL] User não pode ser restaurado: "))
        << Textos()[0];
    // Nothing can be saved without the key, and nothing stored is lost.
    for (int banco : {0, 1}) {
        Escolher("grpBancoDados", banco);
        Digitar("edtCNPJ", "11222333000181");
        // The file is compared byte for byte around the click, so a save that failed halfway, with
        // some keys already written, would be caught too.
        const std::string antes = orvek::testing::readFile(raiz.native(kIni));
        Clicar("cxBtGravar");
        EXPECT_EQ(orvek::testing::readFile(raiz.native(kIni)), antes);
        EXPECT_FALSE(janela->Gravado());
    }
}

TEST_F(FrmConfiguradorTest, StoredSettingsThatCannotBeReadAreSaidAtStartNotShownAsDefaults) {
    // Unreadable for every user, root included, as the root-only file is for
    // another user; the key is readable in one case and not in the other.
    const std::filesystem::path ini = raiz.native(kIni);
    const std::filesystem::path implantacao = raiz.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini");
    // The order of the two passes matters. The second one replaces the key's file with a folder
    // and nothing puts it back, so the readable case has to run first.
    for (bool chaveLegivel : {true, false}) {
        SCOPED_TRACE(chaveLegivel ? "key readable" : "key unreadable too");
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        std::filesystem::remove_all(ini);
        std::filesystem::create_directory(ini);
        if (!chaveLegivel) {
            std::filesystem::remove(implantacao);
            std::filesystem::create_directory(implantacao);
        }
        mensagens.Caixas.clear();
        Abrir();
        // One box first, whatever cannot be read (the missing SERVIDOR.INI follows).
        const std::vector<std::string> textos = Textos();
        ASSERT_FALSE(textos.empty());
        // When both files are unreadable, both reasons must share one box. Counting the boxes that
        // contain the phrase, instead of counting boxes, leaves room for the separate notice about
        // SERVIDOR.INI.
        EXPECT_EQ(std::count_if(textos.begin(), textos.end(),
                                [](const std::string& t) { return t.find("não pode ser lido") != std::string::npos; }),
                  1);
        const std::string& aviso = textos[0];
        // Two booleans are compared, so this checks both directions: the key sentence opens the
        // box when the key is unreadable and is absent from its start when it is readable.
        EXPECT_EQ(Comeca(aviso, "A chave de criptografia não pode ser lida: "), !chaveLegivel) << aviso;
        EXPECT_NE(aviso.find("As configurações gravadas não podem ser lidas: \"" + ini.string() +
                             "\" não pode ser lido pelo usuário "),
                  std::string::npos)
            << aviso;
        EXPECT_NE(aviso.find("valores padrão"), std::string::npos) << aviso;
    }
}

TEST_F(FrmConfiguradorTest, ATypedIntervalOutsideTheRangeBecomesItsNearestEnd) {
    Ini("[Geral]\r\nBanco=1\r\n[Tempo]\r\nMinutos=45\r\n");
    TfrmConfigurador& janela = Abrir();
    auto* intervalo = W<QSpinBox>("spTimeOut");
    // The keys are sent to the line edit inside the spin box, so they pass through its validation
    // as typed input would. Calling setValue would skip that step.
    auto* edit = intervalo->findChild<QLineEdit*>();
    // Numbers below 30 and an empty text are raised to 30 on Return. "2000" gives 200, not 1440:
    // after 2, 20 and 200 the last 0 would make 2000, above the maximum, so that key is refused
    // and 200 is already in range.
    const struct {
        const char* digitado;
        int valor;
    } casos[] = {{"5", 30}, {"29", 30}, {"0", 30}, {"", 30}, {"1439", 1439}, {"2000", 200}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado);
        // Each case starts from 45, a value that none of them expects, so a key sequence without
        // effect can't pass by accident.
        intervalo->setValue(45);
        intervalo->setFocus();
        intervalo->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, caso.digitado); // a digit past 1440 is refused as typed
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(intervalo->value(), caso.valor);
        EXPECT_EQ(intervalo->text().toStdString(), std::to_string(caso.valor));
        EXPECT_FALSE(janela.Gravado());
    }
}

TEST_F(FrmConfiguradorTest, DatabaseWorkShowsTheWaitCursorAndItsBoxesTheArrow) {
    Ini("[Geral]\r\nBanco=1\r\nCNPJ=" + TOrvekUtil::Criptografia("C", "11222333000181") + "\r\n");
    Abrir();
    // Qt returns a null pointer when no override cursor is set, reported here as -1. The variables
    // below start at -2, which this function doesn't return, so a callback that didn't run fails
    // the comparison.
    auto forma = [] { return QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1; };
    for (const char* botao : {"btnTestarConexao", "cxBtGravar"}) {
        SCOPED_TRACE(botao);
        int noBanco = -2, naCaixa = -2;
        // The identity source is called from inside the database work, which makes it a convenient
        // point to look at the cursor while that work is still running.
        dm.SetFonteIdentidade([&] {
            noBanco = forma(); // read while the station row is written
            return TIdentidadeEstacao{"CAIXA01", "LOJA", "t", "10.0.0.5", "SERIAL1", "D"};
        });
        mensagens.AoExibir = [&](const TMensagemFake::Caixa&) { naCaixa = forma(); };
        Clicar(botao);
        EXPECT_EQ(noBanco, int(Qt::WaitCursor));
        EXPECT_EQ(naCaixa, int(Qt::ArrowCursor));
        EXPECT_EQ(forma(), -1); // nothing left over afterwards
    }
    // The hook refers to a variable of the loop body that no longer exists, while the message fake
    // belongs to the fixture and outlives this function. It must be removed before anything else
    // shows a box.
    mensagens.AoExibir = nullptr;
}

TEST_F(FrmConfiguradorTest, TheIntervalKeepsItsDigitsWhateverTheLocale) {
    Ini("[Tempo]\r\nMinutos=1440\r\n");
    const QLocale anterior;
    // Widgets take the default locale when they are built, so it has to change before Abrir.
    // Egyptian Arabic has its own digits and a thousands separator, and either would alter the
    // text "1440".
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    Abrir();
    // The default locale belongs to the whole process. It is put back before the check so that
    // later tests don't inherit it.
    QLocale::setDefault(anterior);
    EXPECT_EQ(W<QSpinBox>("spTimeOut")->text(), "1440");
}

TEST_F(FrmConfiguradorTest, SaveWritesTheControlsKeepsWhatTheServiceWroteAndStampsTheStation) {
    raiz.writeFile(kServidorIni, "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n");
    Ini("[Geral]\r\nOrigem=0\r\nBanco=1\r\n");
    TfrmConfigurador& janela = Abrir();
    Digitar("edtCNPJ", "11222333000181");
    Digitar("edtPathVeltra", "C:\\REZ7\\VELTRA");
    W<QSpinBox>("spTimeOut")->setValue(45);
    // Meanwhile the service counts failures and stamps its report day.
    raiz.writeFile(kIni, orvek::testing::readFile(raiz.native(kIni)) + "[Estacao]\r\nData=24/12/2026\r\n");
    ASSERT_TRUE(orvek::platform::iniWriteString(*orvek::platform::toNativePath(kIni), "Geral", "FalhaPG", "7").ok());

    Clicar("cxBtGravar");
    EXPECT_EQ(Textos(), std::vector<std::string>{"Dados gravados com sucesso"});
    EXPECT_EQ(mensagens.Caixas.at(0).Tipo, TTipoMensagem::MAvisoConfirmacao);
    EXPECT_TRUE(janela.Gravado());

    // The stored number is checked in three ways: the plain digits don't occur in it, it consists
    // of capital hexadecimal characters, and it can be turned back into what was typed.
    const std::string cnpj = Chave("Geral", "CNPJ");
    EXPECT_EQ(cnpj.find("11222333000181"), std::string::npos) << "stored in the clear";
    EXPECT_EQ(cnpj.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cnpj;
    EXPECT_EQ(TOrvekUtil::Criptografia("D", cnpj), "11222333000181");
    EXPECT_EQ(Chave("Geral", "Origem"), "0");
    EXPECT_EQ(Chave("Geral", "Banco"), "1");
    EXPECT_EQ(Chave("Pasta", "Veltra"), "C:\\REZ7\\VELTRA"); // as typed
    EXPECT_EQ(Chave("Pasta", "PDVORVEK"), "");
    EXPECT_EQ(Chave("Tempo", "Minutos"), "45");
    EXPECT_EQ(Chave("Geral", "FalhaPG"), "7");
    EXPECT_EQ(Chave("Estacao", "Data"), "24/12/2026");
    EXPECT_EQ(LinhasEstacao(), 1);

    Digitar("edtCNPJ", "52998224725"); // any change asks for a save again
    EXPECT_FALSE(janela.Gravado());
}

TEST_F(FrmConfiguradorTest, AnAlphanumericCnpjTypedInLowerCaseIsSavedInCapitals) {
    Ini("[Geral]\r\nOrigem=0\r\nBanco=1\r\n");
    Abrir();
    Digitar("edtPathPDV", "");
    Digitar("edtCNPJ", "12abc34501de35");
    // The capitals are expected in the edit before any save, so the change happens on typing and
    // the stored value follows from it.
    EXPECT_EQ(Edit("edtCNPJ")->text(), "12ABC34501DE35");
    Digitar("edtPathVeltra", "C:\\REZ7\\VELTRA");
    raiz.writeFile(kServidorIni, "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n");
    Clicar("cxBtGravar");
    EXPECT_EQ(Textos(), std::vector<std::string>{"Dados gravados com sucesso"});
    EXPECT_EQ(TOrvekUtil::Criptografia("D", Chave("Geral", "CNPJ")), "12ABC34501DE35");
}

TEST_F(FrmConfiguradorTest, SaveStopsOnEachFailureWithItsMessage) {
    struct Caso {
        const char* nome;
        // Runs after the clean-up and the default identity source, but before the window opens, so
        // a case can replace either and the window sees the result as it loads.
        std::function<void()> preparar;
        int banco;
        const char* cnpj;
        std::string mensagem;  // the beginning of the first box's text
        TTipoMensagem tipo;
        bool gravado;
    };
    const Caso casos[] = {
        {"validation", [] {}, 1, "", "Informe o CNPJ/CPF", TTipoMensagem::MAviso, false},
        {"table check on a refusing server", [this] { VeltraSemServidor(); }, 0, "",
         "Erro ao Validar Banco de Dados", TTipoMensagem::MAviso, false},
        {"SERVIDOR.INI without its server",
         [this] { raiz.writeFile(kServidorIni, "[Servidor]\r\nPath=C:\\X\r\n"); }, 0, "", "Server inválid",
         TTipoMensagem::MErro, false},
        {"station row that cannot be written (the save goes on)",
         [this] { dm.SetFonteIdentidade([]() -> TIdentidadeEstacao { throw std::runtime_error("sem disco"); }); },
         1, "11222333000181", "sem disco", TTipoMensagem::MAviso, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        std::filesystem::remove_all(raiz.native("C:\\REZ7"));
        std::filesystem::remove_all(raiz.native(kIni));
        // Restores a working identity for each case, so a source that throws stays confined to the
        // case that installs it.
        dm.SetFonteIdentidade([] { return TIdentidadeEstacao{"CAIXA01", "LOJA", "t", "10.0.0.5", "SERIAL1", "D"}; });
        caso.preparar();
        Abrir();
        Escolher("grpBancoDados", caso.banco);
        Digitar("edtPathVeltra", caso.banco == 0 ? "C:\\REZ7\\VELTRA\\" : "");
        Digitar("edtPathPDV", "");
        Digitar("edtCNPJ", caso.cnpj);
        const std::string antes = orvek::testing::readFile(raiz.native(kIni));
        // Opening the window and changing the radios may already have shown boxes. They are
        // dropped so that the first one left belongs to the save.
        mensagens.Caixas.clear();

        Clicar("cxBtGravar");
        ASSERT_FALSE(mensagens.Caixas.empty());
        EXPECT_TRUE(Comeca(mensagens.Caixas[0].Mensagem, caso.mensagem)) << mensagens.Caixas[0].Mensagem;
        EXPECT_EQ(mensagens.Caixas[0].Tipo, caso.tipo);
        EXPECT_EQ(janela->Gravado(), caso.gravado);
        // A refused save must leave the file untouched, byte for byte. The station row is the
        // exception that doesn't stop a save: its warning "sem disco" comes first and the success
        // text must still be the last box.
        if (!caso.gravado)
            EXPECT_EQ(orvek::testing::readFile(raiz.native(kIni)), antes);
        else
            EXPECT_EQ(Textos().back(), "Dados gravados com sucesso");
    }
}

TEST_F(FrmConfiguradorTest, UnwritableSettingsFileShowsTheWriteErrorAsDetails) {
    // A folder at the file's path makes the write fail for any user. Input is otherwise valid, so
    // the save gets past validation and reaches the file.
    std::filesystem::create_directories(raiz.native(kIni));
    Ini(""); // fails: a folder stands where the file should be
    Abrir();
    Escolher("grpBancoDados", 1);
    Digitar("edtCNPJ", "11222333000181");
    mensagens.Caixas.clear();
    Clicar("cxBtGravar");
    // Boxes of other kinds may come along, so the test picks out the error boxes and wants exactly
    // one, with the cause in its details and not just in its text.
    const auto erros = mensagens.DoTipo(TTipoMensagem::MErro);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_FALSE(erros[0].Detalhes.empty());
    EXPECT_FALSE(janela->Gravado());
}

// The radios and the database module can disagree: PostgreSQL chosen without a folder leaves the
// module on the local file. The connection test must first bring the module in line with the
// controls, or it would report success for a database that isn't the one shown.
TEST_F(FrmConfiguradorTest, TestNamesTheDatabaseTheControlsShow) {
    VeltraSemServidor();
    Ini("[Geral]\r\nBanco=1\r\nCNPJ=" + TOrvekUtil::Criptografia("C", "11222333000181") + "\r\n");
    Abrir();
    ASSERT_EQ(dm.FServidorIni, "SQLite");
    Digitar("edtPathVeltra", ""); // the settings had found the back-office folder
    Escolher("grpBancoDados", 0); // no folder now: the module keeps the local file
    ASSERT_EQ(dm.FServidorIni, "SQLite");
    Digitar("edtPathVeltra", "C:\\REZ7\\VELTRA\\");
    mensagens.Caixas.clear();

    Clicar("btnTestarConexao");
    ASSERT_EQ(mensagens.Caixas.size(), 1u);
    EXPECT_TRUE(Comeca(mensagens.Caixas[0].Mensagem, "Erro ao Validar Banco de Dados")) << mensagens.Caixas[0].Mensagem;
    // Typing the folder completes the choice made earlier, and after the click the module points
    // at the server's file instead of "SQLite".
    EXPECT_EQ(dm.FServidorIni, kServidorIni);

    Escolher("grpBancoDados", 1);
    mensagens.Caixas.clear();
    Clicar("btnTestarConexao");
    EXPECT_EQ(Textos(), std::vector<std::string>{"Conexão com banco de dados realizada com sucesso"});
    EXPECT_EQ(LinhasEstacao(), 1);
    EXPECT_FALSE(janela->Gravado()); // a test saves nothing
}

TEST_F(FrmConfiguradorTest, FactoryDefaults) {
    for (bool produtos : {true, false}) {
        SCOPED_TRACE(produtos ? "products installed" : "no products");
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        std::filesystem::remove_all(raiz.native("C:\\REZ7"));
        std::filesystem::remove_all(raiz.native("C:\\SISTEMAS"));
        if (produtos) {
            VeltraSemServidor();
            raiz.writeFile("C:\\SISTEMAS\\PDVORVEK\\Data\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=C:\\REZ7\\VELTRA\r\n");
        }
        // Database, CNPJ and interval are stored away from their defaults (1, a number and 600),
        // so a control that the button forgets would show.
        Ini("[Geral]\r\nOrigem=0\r\nBanco=1\r\nCNPJ=" + TOrvekUtil::Criptografia("C", "52998224725") +
            "\r\n[Tempo]\r\nMinutos=600\r\n");
        Abrir();
        const std::string antes = orvek::testing::readFile(raiz.native(kIni));
        // A folder that neither pass expects. If it were still there after the click, the button
        // would have kept the old text instead of looking for the installed products again.
        Digitar("edtPathVeltra", "C:\\OUTRO\\");

        Clicar("cxBtPadrao");
        EXPECT_EQ(Item("grpOrigenAtualiza"), 0);
        EXPECT_EQ(Item("grpBancoDados"), 0);
        EXPECT_EQ(Edit("edtCNPJ")->text(), "");
        EXPECT_EQ(Edit("edtPathVeltra")->text(), produtos ? "C:\\REZ7\\VELTRA\\" : "");
        EXPECT_EQ(Edit("edtPathPDV")->text(), produtos ? "C:\\SISTEMAS\\PDVORVEK\\" : "");
        EXPECT_EQ(Edit("edtPathAtualiza")->text(), produtos ? "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\" : "");
        EXPECT_EQ(W<QSpinBox>("spTimeOut")->value(), 30); // 5 is below the range
        EXPECT_FALSE(janela->Gravado());
        EXPECT_EQ(orvek::testing::readFile(raiz.native(kIni)), antes); // nothing saved
    }
}

TEST_F(FrmConfiguradorTest, FolderPickerSetsTheFolderOrPutsTheOldTextBack) {
    raiz.writeFile(kServidorIni, "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n");
    raiz.writeFile("C:\\SISTEMAS\\PDVORVEK\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=C:\\REZ7\\VELTRA\r\n");
    Ini("[Geral]\r\nBanco=1\r\nCNPJ=" + TOrvekUtil::Criptografia("C", "11222333000181") + "\r\n");
    Abrir();
    Digitar("edtPathVeltra", ""); // the settings found both product folders
    Digitar("edtPathPDV", "");
    struct Caso {
        const char* nome;
        const char* botao;
        const char* edit;
        // No value stands for a cancelled dialog, which is different from choosing an empty
        // folder.
        std::optional<std::string> escolha;
        std::string inicio, resultado;
        std::vector<std::string> mensagens;
    };
    const std::string naoEncontrado =
        "Arquivo (C:\\NADA\\PROGRAMS\\SERVIDOR.INI) não encontrado\r\nVerifique se existe no caminho informado";
    // The cases form a chain and can't be reordered: the window stays open and each start folder
    // is what the earlier cases left. The second case stores C:\REZ7\VELTRA\, so the next three
    // must open there and keep it through a cancel, a failed check and a network path. An empty
    // edit starts at "C:", as the point-of-sale edit shows again at the end.
    const Caso casos[] = {
        {"cancelled from an empty edit", "edtPathVeltraButton", "edtPathVeltra", std::nullopt, "C:", "", {}},
        {"a back-office folder in lower case", "edtPathVeltraButton", "edtPathVeltra", "c:\\rez7\\veltra", "C:",
         "C:\\REZ7\\VELTRA\\", {}},
        {"cancelled from a folder", "edtPathVeltraButton", "edtPathVeltra", std::nullopt, "C:\\REZ7\\VELTRA\\",
         "C:\\REZ7\\VELTRA\\", {}},
        {"a folder that fails validation", "edtPathVeltraButton", "edtPathVeltra", "C:\\NADA", "C:\\REZ7\\VELTRA\\",
         "C:\\REZ7\\VELTRA\\", {naoEncontrado}},
        {"a network folder", "edtPathVeltraButton", "edtPathVeltra", "\\\\srv\\veltra", "C:\\REZ7\\VELTRA\\",
         "C:\\REZ7\\VELTRA\\", {"Informe um caminho local neste computador"}},
        {"the point-of-sale folder", "edtPathPDVButton", "edtPathPDV", "C:\\SISTEMAS\\PDVORVEK", "C:",
         "C:\\SISTEMAS\\PDVORVEK\\", {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        seletor.Resposta = caso.escolha;
        // Cleared so that the comparison below also proves that one click opens the picker once.
        seletor.Inicios.clear();
        mensagens.Caixas.clear();
        Clicar(caso.botao);
        EXPECT_EQ(seletor.Inicios, std::vector<std::string>{caso.inicio});
        EXPECT_EQ(Edit(caso.edit)->text().toStdString(), caso.resultado);
        EXPECT_EQ(Textos(), caso.mensagens);
    }
    EXPECT_EQ(Edit("edtPathAtualiza")->text(), "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\");
}

TEST_F(FrmConfiguradorTest, CloseQuestion) {
    struct Caso {
        const char* nome;
        bool gravarAntes;
        const char* cnpj;
        std::optional<int> resposta; // nothing: no question expected
        bool fecha, gravado;
    };
    // The CNPJ "123" makes the save fail validation, so answering Yes there must not close the
    // window, or the input would be lost without having been stored.
    const Caso casos[] = {
        {"right after start, No closes without saving", false, "11222333000181", TFrmMensagensUsuario::mrNo, true,
         false},
        {"Yes saves, then closes", false, "11222333000181", TFrmMensagensUsuario::mrOK, true, true},
        {"Yes with a save that fails keeps the window open", false, "123", TFrmMensagensUsuario::mrOK, false, false},
        {"saved before: no question", true, "11222333000181", std::nullopt, true, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
        Ini("[Geral]\r\nBanco=1\r\n");
        Abrir();
        Digitar("edtCNPJ", caso.cnpj);
        if (caso.gravarAntes)
            Clicar("cxBtGravar");
        // Drops the success box of an earlier save, so that what remains comes from the attempt to
        // close.
        mensagens.Caixas.clear();
        if (caso.resposta)
            mensagens.Responder(*caso.resposta);

        // QWidget::close returns false when the window turns the close event down, which is how a
        // refused close is seen here.
        EXPECT_EQ(janela->close(), caso.fecha);
        const auto perguntas = mensagens.DoTipo(TTipoMensagem::MPergunta);
        if (caso.resposta) {
            ASSERT_EQ(perguntas.size(), 1u);
            EXPECT_EQ(perguntas[0].Mensagem, "Os dados não foram gravados, deseja gravar a configuração antes de sair?");
        } else {
            EXPECT_TRUE(perguntas.empty());
        }
        EXPECT_EQ(janela->isVisible(), !caso.fecha);
        // The key's presence works as the mark of a save: the file was written without Origem,
        // loading doesn't add it, and a save writes "0".
        EXPECT_EQ(Chave("Geral", "Origem") == "0", caso.gravado); // the file had no Origem
    }
}
