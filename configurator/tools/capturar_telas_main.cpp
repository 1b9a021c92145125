// orvek-configurador-telas: saves pictures of the configurator's main window,
// of each kind of message box, of the service panel in each state (a scripted
// service), of the three record lists (sample rows in a SQLite Config.db) and
// of the log browser, all under a private ORVEK_ROOT.
// Usage: orvek-configurador-telas <output folder> <Orvek_Deploy.ini>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "configurator/frm_base_registro.h"
#include "configurator/frm_configurador.h"
#include "configurator/frm_mensagens_usuario.h"
#include "configurator/frm_reg_log.h"
#include "configurator/localidade_kit.h"
#include "configurator/traducao_qt.h"
#include "configurator/mensagem.h"
#include "configurator/painel_servico.h"
#include "configurator/seletor_pasta.h"
#include "foundation/dm_dados.h"
#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/win_path.h"

namespace fs = std::filesystem;

namespace {

// Writes a sample file at a Windows path, which lands below ORVEK_ROOT once main has set it. The
// path must be one that toNativePath can map, since the result is dereferenced directly.
void Gravar(const std::string& pWindows, const std::string& pTexto) {
    const fs::path arquivo = *orvek::platform::toNativePath(pWindows);
    fs::create_directories(arquivo.parent_path());
    // Binary mode keeps the "\r\n" of the samples as written. The unnamed stream closes at the end
    // of the statement, so the text is on disk before a window reads it.
    std::ofstream(arquivo, std::ios::binary) << pTexto;
}

// The caller must have shown the window already. Only a failed save gives false; a window that is
// not exposed in time is reported and still grabbed.
bool Salvar(QWidget& pJanela, const fs::path& pArquivo) {
    if (!QTest::qWaitForWindowExposed(&pJanela))
        std::cerr << "window not exposed\n";
    // Runs the pending layout and paint events, so the grab shows the state the caller has just
    // set.
    QApplication::processEvents();
    const bool salvo = pJanela.grab().save(QString::fromStdString(pArquivo.string()));
    std::cout << (salvo ? "saved " : "FAILED ") << pArquivo.string() << "\n";
    return salvo;
}

// Shows each box, saves its picture (an error box also with its details
// open) and answers it as OK.
class TExibidorFotografo : public IExibidorMensagem {
public:
    explicit TExibidorFotografo(fs::path pPasta) : FPasta(std::move(pPasta)) {}
    // Part of the picture's file name, set before each message: "aviso" gives
    // configurador_caixa_aviso.png. A name used twice would overwrite the earlier picture.
    std::string Nome;
    // Stays false after one failed save, so a single look after the last box covers them all.
    bool Ok = true;

    // Uses show() instead of a modal loop and returns at once, so the run needs nobody to press a
    // button.
    int Exibir(TFrmMensagensUsuario& pCaixa) override {
        pCaixa.show();
        Ok &= Salvar(pCaixa, FPasta / ("configurador_caixa_" + Nome + ".png"));
        // isVisible() holds only while the box itself is on screen, so this test must come before
        // hide(). A box without a visible details button gets one picture.
        if (auto* detalhes = pCaixa.findChild<QPushButton*>("btnDetalhes"); detalhes && detalhes->isVisible()) {
            // click() runs the button's handlers before it returns, so the second picture is taken
            // with the details already toggled.
            detalhes->click();
            Ok &= Salvar(pCaixa, FPasta / ("configurador_caixa_" + Nome + "_detalhes.png"));
        }
        pCaixa.hide();
        return TFrmMensagensUsuario::mrOK;
    }
    bool ExibirDialogo(TTipoMensagem, const std::string&) override { return true; }

private:
    fs::path FPasta;
};

// A box shown while no box is expected: the picture would be wrong.
class TExibidorMudo : public IExibidorMensagem {
public:
    bool Ok = true;
    // Answers OK so that the remaining pictures are still taken; main turns the flag into a
    // failing exit code.
    int Exibir(TFrmMensagensUsuario& pCaixa) override {
        std::cerr << "unexpected box: " << pCaixa.windowTitle().toStdString() << "\n";
        Ok = false;
        return TFrmMensagensUsuario::mrOK;
    }
    bool ExibirDialogo(TTipoMensagem, const std::string&) override { return true; }
};

// A fixed version text for the windows and the database, so the pictures do not depend on the
// build.
const auto kVersao = [] { return std::string("3.0.0.1"); };

// The main window with its service panel over a service whose state is
// whatever the picture needs; commands change nothing.
bool FotografarServico(TDMDados& pDM, ISeletorPasta& pSeletor, const fs::path& pSaida) {
    Gravar("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe", "programa");
    auto estado = std::make_shared<std::atomic<TStatusServico>>(TStatusServico::mExecutando);
    TDependenciasPainel dep;
    dep.StatusServico = [estado](const std::string&) { return estado->load(); };
    // A stopped service here is one whose start was refused, with the manager's reason.
    dep.MotivoFalhaPartida = [](const std::string&) {
        return std::string("\"/var/lib/orvek/C/ORVEKSISTEMAS/Orvek_Update/Orvek_Deploy.ini\": [ApiAtualizacao] Url "
                           "não informada");
    };
    dep.Servico = [](TAcao, const std::string&, const std::string&, std::string*) { return 0; };
    dep.Esperar = [](int32_t) {};
    dep.VersaoPrograma = kVersao;
    dep.BuscarVersaoSistema = [](const std::string&, const std::string&, TSemVersao*) {
        return std::optional<TAtualizacaoSistemas>();
    };
    dep.IniciarPrograma = [](const std::string&, const std::vector<std::string>&, const std::string&) {
        return std::string("não usado");
    };
    dep.PodeControlarServicos = [] { return true; };
    dep.Agora = [] { return orvek::platform::DateTime(46382.5); };

    TfrmConfigurador janela({pDM, pSeletor, "C:\\ORVEKSISTEMAS\\Orvek_Update\\"});
    auto* painel = new TPainelServico(janela, pDM, dep);
    janela.show();
    if (!QTest::qWaitFor([painel] { return painel->PrimeiraLeituraConcluida(); }, 5000)) {
        std::cerr << "the first state read did not end\n";
        return false;
    }
    // Stopped comes last: its reason makes the window taller, and it stays so.
    const std::pair<TStatusServico, const char*> estados[] = {
        {TStatusServico::mNaoInstalado, "nao_instalado"},
        {TStatusServico::mErroDesconhecido, "com_erro"},
        {TStatusServico::mExecutando, "executando"},
        {TStatusServico::mParado, "pausado"},
    };
    bool ok = true;
    for (const auto& [status, nome] : estados) {
        estado->store(status);
        painel->MenuServicoPopup();   // the menu's fresh read
        ok &= Salvar(janela, pSaida / (std::string("configurador_servico_") + nome + ".png"));
        // The main window as a technician mostly sees it: the service running.
        if (status == TStatusServico::mExecutando)
            ok &= Salvar(janela, pSaida / "configurador_principal.png");
    }
    janela.hide();
    return ok;
}

// Config.db with two stations, three packages and two installations.
void PreencherBanco(TDMDados& pDM) {
    pDM.FServidorIni = TDMDados::kSQLite;
    pDM.SetFonteVersao(kVersao);
    // Conectar reports failure as a text, empty meaning success. The exception ends in main's
    // handler, which counts the run as failed.
    if (const std::string erro = pDM.Conectar(); !erro.empty())
        throw std::runtime_error("Config.db: " + erro);
    // Each pass replaces the identity source and then records a station under it, so one program
    // plays two machines.
    for (const TIdentidadeEstacao& estacao :
         {TIdentidadeEstacao{"CAIXA01", "LOJA", "ana", "10.0.0.5", "1A2B3C4D", "Linux"},
          TIdentidadeEstacao{"RETAGUARDA", "LOJA", "bruno", "10.0.0.2", "5E6F7A8B", "Linux"}}) {
        // Captured by value: the data module keeps this function after the loop variable is gone.
        pDM.SetFonteIdentidade([estacao] { return estacao; });
        pDM.GravarEstacaoBD(46382.33, 0);
    }
    // Ids and dates are written out so that each run gives the same rows. The third package has
    // the opposite ativo and criar values, so both cases appear in the list.
    pDM.FDConx.execute(
        "INSERT INTO orvekupdate_pacote (id, versao, descricao, ativo, caminho, arquivo, nr_arquivo, arq_versao, "
        "arq_executar, criar, dt_inc, dt_alt) VALUES "
        "(1, 3101, 'VELTRA', 'S', 'C:\\REZ7\\VELTRA\\', 'VELTRA_3101.zip', 1, '3.1.0.1', 'Veltra.exe', 'N', "
        "'2026-12-20 08:00:00', '2026-12-20 08:00:00'),"
        "(2, 2045, 'PDVORVEK', 'S', 'C:\\SISTEMAS\\PDVORVEK\\', 'PDVORVEK_2045.zip', 1, '2.0.4.5', 'PDV.exe', 'N', "
        "'2026-12-21 09:30:00', '2026-12-22 10:00:00'),"
        "(3, 3000, 'ORVEK_UPDATE', 'N', 'C:\\ORVEKSISTEMAS\\Orvek_Update\\', 'Orvek_Update13.zip', 2, '3.0.0.0', "
        "'', 'S', '2026-12-01 12:00:00', '2026-12-01 12:00:00')");
    // The day numbers agree with the times set below: 46376.4 is 2026-12-20 09:36 and 46378.6 is
    // 2026-12-22 14:24. That update tells the rows apart by id, so VELTRA must be stored first in
    // an empty table.
    for (const TRegistroAtualizacao& registro :
         {TRegistroAtualizacao{"VELTRA", "Veltra.exe", "C:\\REZ7\\VELTRA\\", "3.1.0.0", 46376.4},
          TRegistroAtualizacao{"PDVORVEK", "PDV.exe", "C:\\SISTEMAS\\PDVORVEK\\", "2.0.4.4", 46378.6}})
        if (const std::string erro = pDM.GravarAtualizacaoBD(registro); !erro.empty())
            throw std::runtime_error("orvekupdate_atualizacao: " + erro);
    // Fixed install times: the picture does not change from run to run.
    pDM.FDConx.execute("UPDATE orvekupdate_atualizacao SET data_hora = CASE id WHEN 1 THEN '2026-12-20 09:36:00' "
                       "ELSE '2026-12-22 14:24:00' END");
}

bool FotografarListas(TDMDados& pDM, const fs::path& pSaida) {
    // The rows must exist before the lists are opened; an exception from here passes on to main.
    PreencherBanco(pDM);
    TfrmEstacao estacao(nullptr, pDM, kVersao);
    TfrmPacote pacote(nullptr, pDM, kVersao);
    TfrmAtualizacao atualizacao(nullptr, pDM, kVersao);
    const std::pair<TfrmBaseRegistro*, const char*> listas[] = {
        {&estacao, "registro_estacao"}, {&pacote, "registro_pacote"}, {&atualizacao, "registro_atualizacao"}};
    bool ok = true;
    for (const auto& [lista, nome] : listas) {
        lista->show();
        // Triggers the action as a user's click would. Each of the three forms must have an action
        // with this object name, as the pointer is used unchecked.
        lista->findChild<QAction*>("ac_Visualizar")->trigger();
        ok &= Salvar(*lista, pSaida / (std::string("configurador_") + nome + ".png"));
        lista->hide();
    }
    return ok;
}

bool FotografarLog(const fs::path& pSaida) {
    const std::string pasta = TfrmRegLog::kPastaLog;
    // The samples span two years, and two months of 2026, so both combo boxes have something to
    // choose from. The path is year, month, then a file named by its timestamp.
    Gravar(pasta + "2025\\11\\20251130183000000.log", "Atualização concluída\r\n");
    Gravar(pasta + "2026\\11\\20261128080000000.log", "Serviço iniciado\r\n");
    Gravar(pasta + "2026\\12\\20261226080000000.log",
           "26/12/2026 08:00:00 - Serviço OrvekSistemasUpdateService iniciado\r\n"
           "26/12/2026 08:00:01 - Conectado ao banco de dados (SQLite)\r\n"
           "26/12/2026 08:00:02 - Nenhuma atualização pendente para VELTRA\r\n");
    Gravar(pasta + "2026\\12\\20261226090000000.log",
           "26/12/2026 09:00:00 - Pacote PDVORVEK 2045 baixado\r\n"
           "26/12/2026 09:00:05 - Arquivos de C:\\SISTEMAS\\PDVORVEK\\ substituídos\r\n"
           "26/12/2026 09:00:06 - Atualização registrada\r\n");
    TfrmRegLog janela(nullptr, kVersao);
    janela.show();
    // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would not
    // run handlers tied to it. A missing text gives index -1, which clears the selection and
    // returns false.
    auto escolher = [](QComboBox* pCombo, const char* pTexto) {
        const int i = pCombo->findText(pTexto);
        pCombo->setCurrentIndex(i);
        emit pCombo->activated(i);
        return i >= 0;
    };
    auto* lista = janela.findChild<QListWidget*>("ListaLog");
    // The order matters: year, then month, then the count. Two files were written for 2026\12, so
    // any other count means the choices did not take effect.
    bool ok = escolher(janela.findChild<QComboBox*>("cbxAno"), "2026") &&
              escolher(janela.findChild<QComboBox*>("cbxMes"), "12") && lista->count() == 2;
    if (!ok) {
        std::cerr << "the log tree did not list as written\n";
        return false;
    }
    // Selecting a row does not emit itemClicked, so the click is signalled by hand. Row 1 exists
    // because the count was just checked to be 2.
    lista->setCurrentRow(1);
    emit lista->itemClicked(lista->item(1));
    ok &= Salvar(janela, pSaida / "configurador_registro_log.png");
    janela.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: orvek-configurador-telas <output folder> <Orvek_Deploy.ini>\n";
        return 2;
    }
    const fs::path saida = fs::absolute(argv[1]);
    fs::create_directories(saida);

    std::string modelo = (fs::temp_directory_path() / "orvek-telas-XXXXXX").string();
    if (!mkdtemp(modelo.data())) {
        std::cerr << "mkdtemp failed\n";
        return 1;
    }
    const fs::path raiz = modelo;
    setenv("ORVEK_ROOT", raiz.c_str(), 1);
    QApplication app(argc, argv);
    FixarLocalidadeKit();
    if (const std::string erro = CarregarTraducaoQt(); !erro.empty())
        std::cerr << erro << "\n";
    bool ok = true;
    {
        const fs::path deploy = *orvek::platform::toNativePath("C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini");
        fs::create_directories(deploy.parent_path());
        fs::copy_file(argv[2], deploy);
        fs::permissions(deploy, fs::perms::owner_read | fs::perms::owner_write);

        Gravar("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n");
        Gravar("C:\\SISTEMAS\\PDVORVEK\\DATA\\PDV.INI", "[GERAL]\r\nRETAGUARDA_PATH=C:\\REZ7\\VELTRA\r\n");
        Gravar(TOrvek_UpdateConfig::kConfigIni,
               "[Tempo]\r\nMinutos=60\r\n[Pasta]\r\nVeltra=C:\\REZ7\\VELTRA\\\r\nPDVORVEK=C:\\SISTEMAS\\PDVORVEK\\\r\n"
               "[Geral]\r\nOrigem=0\r\nBanco=1\r\nCNPJ=" +
                   TOrvekUtil::Criptografia("C", "11222333000181") + "\r\n");

        TDMDados dm;
        TSeletorPastaDialogo seletor;
        TfrmConfigurador janela({dm, seletor, "C:\\ORVEKSISTEMAS\\Orvek_Update\\"});
        janela.show();
        if (!QTest::qWaitForWindowExposed(&janela))   // the boxes' owner; its picture comes with the panel
            std::cerr << "window not exposed\n";

        TExibidorFotografo fotografo(saida);
        TMensagem::SetExibidor(&fotografo);
        const std::vector<std::string> lista{"Arquivo (C:\\NADA\\PROGRAMS\\SERVIDOR.INI) não encontrado",
                                             "Verifique se existe no caminho informado", "Informe o CNPJ/CPF"};
        fotografo.Nome = "aviso";
        TMensagem::MsgOrvekAviso("Informe um caminho local neste computador");
        fotografo.Nome = "pergunta";
        TMensagem::MsgOrvekPergunta("Os dados não foram gravados, deseja gravar a configuração antes de sair?");
        fotografo.Nome = "erro";
        TMensagem::MsgOrvekErro("Erro gravados os dados, veja mais em detelhes",
                                "Orvek_Update.ini: Permission denied");
        fotografo.Nome = "lista_aviso";
        TMensagem::MsgOrvekListaAviso(lista, false, "", TTipoMensagem::MListaAviso);
        fotografo.Nome = "confirmacao";
        TMensagem::MsgOrvekConfirmacao("Dados gravados com sucesso");
        fotografo.Nome = "com_tempo";
        TMensagem::MsgOrvekFecharComTempo(5, "Esta mensagem fecha sozinha");
        fotografo.Nome = "lista_confirmacao";
        TMensagem::MsgOrvekListaConfirmacao({"Pacote VELTRA instalado", "Pacote PDVORVEK instalado"});
        ok &= fotografo.Ok;
        janela.hide();

        TExibidorMudo mudo;
        TMensagem::SetExibidor(&mudo);
        try {
            ok &= FotografarServico(dm, seletor, saida);
            TDMDados banco;
            ok &= FotografarListas(banco, saida);
            ok &= FotografarLog(saida);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            ok = false;
        }
        ok &= mudo.Ok;
        TMensagem::SetExibidor(nullptr);
    }
    TOrvek_UpdateConfig::ReleaseInstance();
    fs::remove_all(raiz);
    return ok ? 0 : 1;
}
