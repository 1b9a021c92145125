// Tests of the progress form without a display: stderr, the log and cancel by signal.
#include "updater/janela_progresso_texto.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "testing/scoped_orvek_root.h"
#include "testing/test_files.h"

namespace {

// Runs the text form against captured stderr and a log folder under a scoped root. One test
// follows a download's status lines up to the log entry written at the end, the other raises a
// real signal and checks what it does before, during and after the form is shown. This helper
// joins the text of the log files, with a "#" line after each so that two entries cannot run
// together.
std::string Logs(const orvek::testing::ScopedOrvekRoot& root)
{
    std::string todos;
    for (const auto& [nome, texto] : orvek::testing::filesBelow(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\")))
        todos += texto + "\n#\n";
    return todos;
}

TEST(JanelaProgressoTextoTest, WritesEachNewPercentOnceAndLogsTheTranscriptAtTheEnd)
{
    orvek::testing::ScopedOrvekRoot root;
    testing::internal::CaptureStderr();
    {
        TJanelaProgressoTexto janela;
        janela.Mostrar("Atualização automática");
        janela.DefinirStatus("Recebendo nova atualização 0% | Baixado 0,010 KBs");
        // The part before " | " is the same as in the line above, so this one reaches neither
        // stderr nor the transcript.
        janela.DefinirStatus("Recebendo nova atualização 0% | Baixado 0,020 KBs");
        janela.DefinirStatus("Recebendo nova atualização 1% | Baixado 0,030 KBs");
        janela.DefinirStatus("Atualização Recebida: 100%");
        EXPECT_TRUE(Logs(root).empty());   // nothing logged while it runs
    }
    // The form was destroyed at the end of the block, and its destructor calls Fechar, so the
    // transcript is in the log by now.
    const std::string saida = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saida,
              "Atualização automática\n"
              "Recebendo nova atualização 0% | Baixado 0,010 KBs\n"
              "Recebendo nova atualização 1% | Baixado 0,030 KBs\n"
              "Atualização Recebida: 100%\n");
    // Searches instead of comparing the whole log, because the entry has other text around the
    // transcript.
    EXPECT_NE(Logs(root).find("-----------------\r\nAtualização automática\r\n"
                              "Recebendo nova atualização 0% | Baixado 0,010 KBs\r\n"
                              "Recebendo nova atualização 1% | Baixado 0,030 KBs\r\n"
                              "Atualização Recebida: 100%\r\n"),
              std::string::npos)
        << Logs(root);
}

TEST(JanelaProgressoTextoTest, ASignalCancelsOnlyWhileShownAndTheMessageIsLoggedAtOnce)
{
    orvek::testing::ScopedOrvekRoot root;
    testing::internal::CaptureStderr();
    // Gives SIGINT a known handler, different from the default, so the check at the end can
    // recognise it as restored.
    auto* anterior = std::signal(SIGINT, SIG_IGN);
    {
        TJanelaProgressoTexto janela;
        EXPECT_FALSE(janela.Cancelada());
        janela.Mostrar("Atualização automática");
        EXPECT_FALSE(janela.Cancelada());
        // raise returns only after the handler has run, so the flag is already set on the next
        // line and no waiting is needed.
        std::raise(SIGINT);
        EXPECT_TRUE(janela.Cancelada());
        janela.Mensagem("Não foi possível baixar a atualização: transferência cancelada");
        EXPECT_NE(Logs(root).find("Não foi possível baixar a atualização: transferência cancelada"), std::string::npos);
        janela.Fechar();
        // The flag set by the signal is still up; Cancelada answers false because the form is no
        // longer shown.
        EXPECT_FALSE(janela.Cancelada());
    }
    // The handler before the form is back.
    EXPECT_EQ(std::signal(SIGINT, anterior), SIG_IGN);
    // Ends the capture and drops the text, which this test does not check.
    testing::internal::GetCapturedStderr();
}

} // namespace
