// TMensagem and its box: each kind as shown, the answers, the details, the
// countdown and the one-box rule, on the real box.
#include "configurator/mensagem.h"

#include <functional>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "configurator/frm_mensagens_usuario.h"
#include "configurator/mensagem_fake.h"

namespace {

// Shows the real box modally and runs pAcao once it is open (the box is
// shown and its focus set); pAcao answers it by clicks or keys.
class TExibidorRoteiro : public IExibidorMensagem {
public:
    // Installing in the constructor and restoring in the destructor lets scripts be nested: a
    // second one takes over from the first, and the first is back in force once the second is
    // destroyed. They must therefore be destroyed in the reverse order of creation, as local
    // variables are.
    explicit TExibidorRoteiro(std::function<void(TFrmMensagensUsuario&)> pAcao) : FAcao(std::move(pAcao)) {
        FAnterior = TMensagem::SetExibidor(this);
    }
    ~TExibidorRoteiro() override { TMensagem::SetExibidor(FAnterior); }

    int Exibir(TFrmMensagensUsuario& pCaixa) override {
        // Queued before exec(), because exec() blocks until the box closes: the callback runs from
        // the box's own event loop. With pCaixa as its context, the callback is dropped if the box
        // is destroyed first.
        QTimer::singleShot(0, &pCaixa, [this, &pCaixa] {
            pCaixa.activateWindow();
            // QApplication::focusWidget() is null until a window of the application is active, so
            // the scripts that check the focus need this wait.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&pCaixa));
            ++Exibidas;
            FAcao(pCaixa);
        });
        return pCaixa.exec();
    }
    // Plain dialogs are answered without being shown or counted; the scripts here drive only the
    // real box.
    bool ExibirDialogo(TTipoMensagem, const std::string&) override { return true; }

    int Exibidas = 0;

private:
    std::function<void(TFrmMensagensUsuario&)> FAcao;
    IExibidorMensagem* FAnterior;
};

QPushButton* Botao(TFrmMensagensUsuario& pCaixa, const char* pNome) {
    auto* botao = pCaixa.findChild<QPushButton*>(pNome);
    EXPECT_NE(botao, nullptr) << pNome;
    return botao;
}

// Both the type and the object name must match: a child of that name but of another class counts
// as missing and fails the test.
template <typename T>
T* Filho(TFrmMensagensUsuario& pCaixa, const char* pNome) {
    auto* filho = pCaixa.findChild<T*>(pNome);
    EXPECT_NE(filho, nullptr) << pNome;
    return filho;
}

// The names come out in the order of this list, not in screen order, so an expected string must
// follow it: "btnDetalhes btnOK imgErro", never "btnOK btnDetalhes imgErro". Call it while the box
// is open, since isVisible() is false for the children of a hidden window.
std::string Visiveis(TFrmMensagensUsuario& pCaixa) {
    std::string nomes;
    for (const char* nome : {"btnDetalhes", "btnEsconder", "btnTempo", "btnSim", "btnNao", "btnOK", "imgConfirmado",
                             "imgAlerta", "imgErro", "mmDetalhe"}) {
        QWidget* filho = pCaixa.findChild<QWidget*>(nome);
        // A child that does not exist is left out just like a hidden one.
        if (filho && filho->isVisible())
            nomes += std::string(nomes.empty() ? "" : " ") + nome;
    }
    return nomes;
}

} // namespace

TEST(MensagemTest, EachKindShowsItsTitleButtonsImageAndSize) {
    struct Caso {
        const char* nome;
        std::function<bool()> mostrar;
        const char* titulo;
        const char* visiveis;
        int largura, altura;
        const char* texto;
    };
    // The list cases capture this vector by reference, so it has to outlive the table.
    const std::vector<std::string> tresLinhas{"linha 1", "linha 2", "linha 3"};
    const Caso casos[] = {
        {"aviso", [] { return TMensagem::MsgOrvekAviso("Cuidado"); }, "Aviso :", "btnOK imgAlerta", 520, 220,
         "Cuidado"},
        {"confirmacao", [] { return TMensagem::MsgOrvekConfirmacao("Feito"); }, "Aviso :", "btnOK imgConfirmado", 520,
         220, "Feito"},
        {"erro", [] { return TMensagem::MsgOrvekErro("Falhou", "pilha"); }, "Exceção :",
         "btnDetalhes btnOK imgErro", 520, 220, "Falhou"},
        {"pergunta", [] { return TMensagem::MsgOrvekPergunta("Continuar?"); }, "Pergunta :",
         "btnSim btnNao imgAlerta", 520, 220, "Continuar?"},
        {"pergunta alta", [] { return TMensagem::MsgOrvekPergunta("Continuar?", 300); }, "Pergunta :",
         "btnSim btnNao imgAlerta", 520, 300, "Continuar?"},
        {"com tempo", [] { return TMensagem::MsgOrvekFecharComTempo(30, "Logo fecha"); }, "Aviso :",
         "btnTempo imgAlerta", 520, 220, "Logo fecha"},
        {"lista aviso",
         [&] { return TMensagem::MsgOrvekListaAviso(tresLinhas, false, "", TTipoMensagem::MListaAviso); }, "Aviso :",
         "btnOK imgAlerta", 650, 320, "linha 1\nlinha 2\nlinha 3"},
        {"lista confirmacao", [&] { return TMensagem::MsgOrvekListaConfirmacao(tresLinhas); }, "Aviso:",
         "btnOK imgConfirmado", 650, 320, "linha 1\nlinha 2\nlinha 3"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::string titulo, visiveis, texto;
        QSize tamanho;
        // One script per case, gone at the end of the turn. What it reads is copied into the
        // locals above while the box is open and compared only after it has closed.
        TExibidorRoteiro roteiro([&](TFrmMensagensUsuario& caixa) {
            titulo = Filho<QLabel>(caixa, "lblTipoMensagem")->text().toStdString();
            visiveis = Visiveis(caixa);
            texto = Filho<QPlainTextEdit>(caixa, "mmMensagem")->toPlainText().toStdString();
            tamanho = caixa.size();
            // Closed by result code rather than by a click, because the button differs by kind:
            // btnOK, btnSim or btnTempo.
            caixa.done(TFrmMensagensUsuario::mrOK);
        });
        EXPECT_TRUE(caso.mostrar());
        EXPECT_EQ(roteiro.Exibidas, 1);
        EXPECT_EQ(titulo, caso.titulo);
        EXPECT_EQ(visiveis, caso.visiveis);
        EXPECT_EQ(texto, caso.texto);
        EXPECT_EQ(tamanho, QSize(caso.largura, caso.altura));
        // A box still marked as open would make the next case be answered without being shown.
        EXPECT_FALSE(TMensagem::CaixaAberta());
    }
}

// Both keys are sent to the focused widget, as a user's would be. The same test checks that btnNao
// holds the focus, so a "no" cannot come from another button by chance.
TEST(MensagemTest, QuestionOpensWithNaoFocusedSoEnterAndEscAnswerNo) {
    for (int tecla : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(tecla);
        std::string focado;
        TExibidorRoteiro roteiro([&](TFrmMensagensUsuario& caixa) {
            // With nothing focused the name stays empty, and the comparison below reports it
            // instead of a null pointer being read.
            focado = QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &caixa, Qt::Key(tecla));
        });
        EXPECT_FALSE(TMensagem::MsgOrvekPergunta("Apagar tudo?"));
        EXPECT_EQ(focado, "btnNao");
    }
}

TEST(MensagemTest, QuestionFocusesTheNamedButtonAndSimAnswersYes) {
    TExibidorRoteiro roteiro([](TFrmMensagensUsuario& caixa) {
        EXPECT_EQ(QApplication::focusWidget(), Botao(caixa, "btnSim"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(TMensagem::MsgOrvekPergunta("Gravar?", 0, "btnSim"));

    // Takes over from the script above, which is still alive. "mmMensagem" is a real child of the
    // box but not one of its answer buttons, so the focus stays on btnNao and the click on btnSim
    // gives the yes.
    TExibidorRoteiro nomeDesconhecido([](TFrmMensagensUsuario& caixa) {
        EXPECT_EQ(QApplication::focusWidget(), Botao(caixa, "btnNao"));
        QTest::mouseClick(Botao(caixa, "btnSim"), Qt::LeftButton);
    });
    EXPECT_TRUE(TMensagem::MsgOrvekPergunta("Gravar?", 0, "mmMensagem"));
}

TEST(MensagemTest, ErrorDetailsGrowTheBoxToTwiceItsHeightAndBack) {
    TExibidorRoteiro roteiro([](TFrmMensagensUsuario& caixa) {
        auto* detalhe = Filho<QPlainTextEdit>(caixa, "mmDetalhe");
        auto* central = Filho<QWidget>(caixa, "pnlCentral");
        // Collapsed: no empty details box; the message keeps its whole panel.
        EXPECT_EQ(caixa.height(), 220);
        EXPECT_FALSE(detalhe->isVisible());
        // 220 - 49 - 22 - 29 = 120 pixels. The layout may settle only after some events have run,
        // so the height is retried instead of read once.
        QTRY_COMPARE(central->height(), 220 - 49 - 22 - 29);
        QTest::mouseClick(Botao(caixa, "btnDetalhes"), Qt::LeftButton);
        EXPECT_EQ(caixa.height(), 440);
        EXPECT_TRUE(Botao(caixa, "btnEsconder")->isVisible());
        EXPECT_FALSE(Botao(caixa, "btnDetalhes")->isVisible());
        EXPECT_TRUE(detalhe->isVisible());
        EXPECT_EQ(detalhe->toPlainText(), "linha A\nlinha B");
        QTRY_VERIFY(detalhe->height() > 200); // the details take the added space
        // Still 120: of the 440 pixels, the 220 added ones go to the details and none to the
        // message.
        EXPECT_EQ(Filho<QWidget>(caixa, "pnlCentral")->height(), 220 - 49 - 22 - 29);
        QTest::mouseClick(Botao(caixa, "btnEsconder"), Qt::LeftButton);
        EXPECT_EQ(caixa.height(), 220);
        EXPECT_TRUE(Botao(caixa, "btnDetalhes")->isVisible());
        EXPECT_FALSE(detalhe->isVisible());
        QTRY_COMPARE(central->height(), 220 - 49 - 22 - 29);
        QTest::mouseClick(Botao(caixa, "btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(TMensagem::MsgOrvekErro("Erro gravando", "linha A\nlinha B"));
}

TEST(MensagemTest, ListOfElevenLinesFillsTheSpaceBetweenTheBarsAndScrolls) {
    std::vector<std::string> linhas;
    for (int i = 1; i <= 11; ++i)
        linhas.push_back("linha " + std::to_string(i));
    TExibidorRoteiro roteiro([](TFrmMensagensUsuario& caixa) {
        EXPECT_EQ(caixa.size(), QSize(650, 320));
        // 320 - 22 - 49 = 249 pixels, too few for the eleven lines, hence the visible scroll bar
        // checked next.
        QTRY_COMPARE(Filho<QWidget>(caixa, "pnlCentral")->height(), 320 - 22 - 49);
        EXPECT_TRUE(Filho<QPlainTextEdit>(caixa, "mmMensagem")->verticalScrollBar()->isVisible());
        caixa.done(TFrmMensagensUsuario::mrNo);
    });
    // The second argument makes the list a question, so mrNo comes back as false. With false
    // there, the same answer would return true, as the table in
    // ResultsFollowTheAnswerAndTheOneBoxRule shows.
    EXPECT_FALSE(TMensagem::MsgOrvekListaAviso(linhas, true, "", TTipoMensagem::MListaAviso));
}

TEST(MensagemTest, TimedBoxCountsDownAndClosesAsOk) {
    // The count, one second at a time, driven by hand.
    std::vector<std::string> contagem;
    TExibidorRoteiro roteiro([&](TFrmMensagensUsuario& caixa) {
        auto* tempo = Botao(caixa, "btnTempo");
        EXPECT_EQ(QApplication::focusWidget(), tempo);
        contagem.push_back(tempo->text().toStdString());
        // One reading before the loop and four inside it give the five values "5" to "1". Calling
        // the tick directly keeps the test from waiting for real seconds.
        for (int i = 0; i < 4; ++i) {
            caixa.TimerBotaoTimer();
            contagem.push_back(tempo->text().toStdString());
        }
        // Stands in for the end of the time: it closes the box as OK, so the call returns true.
        caixa.TimerTimer();
    });
    EXPECT_TRUE(TMensagem::MsgOrvekFecharComTempo(5, "Fechando"));
    EXPECT_EQ(contagem, (std::vector<std::string>{"5", "4", "3", "2", "1"}));

    TExibidorRoteiro clique([](TFrmMensagensUsuario& caixa) {
        QTest::mouseClick(Botao(caixa, "btnTempo"), Qt::LeftButton);
    });
    // Sixty seconds leave ample time for the click to be what closes the box.
    EXPECT_TRUE(TMensagem::MsgOrvekFecharComTempo(60, "Fechando"));
}

TEST(MensagemTest, TimedBoxClosesByItselfWhenItsTimeIsUp) {
    // Answers nothing, so exec() returns only when the box's own timer closes it; the test takes
    // about one real second.
    TExibidorRoteiro nada([](TFrmMensagensUsuario&) {});
    EXPECT_TRUE(TMensagem::MsgOrvekFecharComTempo(1, "Fechando"));
    EXPECT_EQ(nada.Exibidas, 1);
}

// The three flags are the expected return after OK, after NO, and when asked while another box is
// open. A plain warning returns true in all three, a question only after OK; a list that does not
// ask ignores the answer but still returns false behind another box.
TEST(MensagemTest, ResultsFollowTheAnswerAndTheOneBoxRule) {
    struct Caso {
        const char* nome;
        std::function<bool()> mostrar;
        bool comOK, comNao, comOutraAberta;
    };
    const std::vector<std::string> lista{"a"};
    const Caso casos[] = {
        {"aviso", [] { return TMensagem::MsgOrvekAviso("x"); }, true, true, true},
        {"confirmacao", [] { return TMensagem::MsgOrvekConfirmacao("x"); }, true, false, false},
        {"erro", [] { return TMensagem::MsgOrvekErro("x", "d"); }, true, false, false},
        {"com tempo", [] { return TMensagem::MsgOrvekFecharComTempo(3, "x"); }, true, false, false},
        {"lista perguntando",
         [&] { return TMensagem::MsgOrvekListaAviso(lista, true, "", TTipoMensagem::MListaAviso); }, true, false,
         false},
        {"lista sem perguntar",
         [&] { return TMensagem::MsgOrvekListaAviso(lista, false, "", TTipoMensagem::MListaAviso); }, true, true,
         false},
        {"lista confirmacao", [&] { return TMensagem::MsgOrvekListaConfirmacao(lista); }, true, true, false},
        {"pergunta", [] { return TMensagem::MsgOrvekPergunta("x"); }, true, false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TMensagemFake fake;
        fake.ResponderSim();
        EXPECT_EQ(caso.mostrar(), caso.comOK);
        fake.ResponderNao();
        EXPECT_EQ(caso.mostrar(), caso.comNao);

        // Asked from inside an open warning: answered at once, nothing shown.
        bool resultado = !caso.comOutraAberta;
        // The result starts as the opposite of what is expected, so a handler that never ran fails
        // the check below.
        fake.AoExibir = [&](const TMensagemFake::Caixa&) {
            // Cleared before the inner call: if that call did show a box, the handler would
            // otherwise run again from inside itself.
            fake.AoExibir = nullptr;
            resultado = caso.mostrar();
        };
        // Both scripted answers are used up by now, so this box closes with the default OK.
        TMensagem::MsgOrvekAviso("primeira");
        EXPECT_EQ(resultado, caso.comOutraAberta);
        // Two answered boxes plus "primeira"; the one asked from inside adds no record.
        EXPECT_EQ(fake.Caixas.size(), 3u);
        EXPECT_EQ(fake.Caixas.back().Mensagem, "primeira");
    }
}

// The single scripted NO goes to the first question, and the second falls back to the default OK.
// The warning is true whatever the answer, and MAvisoConfirmacao returns true without opening a
// dialog, so four calls leave three records.
TEST(MensagemTest, PlainDialogsOnlyForTheirKinds) {
    TMensagemFake fake;
    fake.ResponderNao();
    EXPECT_FALSE(TMensagem::MsgOrvek("Sair", TTipoMensagem::MPergunta));
    EXPECT_TRUE(TMensagem::MsgOrvek("Sair", TTipoMensagem::MPergunta));
    EXPECT_TRUE(TMensagem::MsgOrvek("Oi", TTipoMensagem::MAviso));
    EXPECT_TRUE(TMensagem::MsgOrvek("Nada", TTipoMensagem::MAvisoConfirmacao));
    // Has to stop the test on failure, because the records are indexed below.
    ASSERT_EQ(fake.Caixas.size(), 3u);
    EXPECT_TRUE(fake.Caixas[0].Dialogo);
    EXPECT_EQ(fake.Caixas[2].Tipo, TTipoMensagem::MAviso);
}
