// Tests of the updater hand-over stage, with every collaborator faked.
#include "update_service/atualizar_versao_app.h"

#include <gtest/gtest.h>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_update_util.h"
#include "foundation/orvek_util_criptografia.h"
#include "testing/scoped_orvek_root.h"

namespace {

using orvek::platform::DateTime;

// Drives the stage through fakes that make() binds to the fixture's fields. A test sets the fields
// for the clock, the updater's state and the query's answer, calls the stage, and then reads the
// recorded queries, starts and reports. Times come from this helper on one fixed day, so the
// 240-minute gate is tested without waiting. The settings object is the real one, shared by the
// stage and the report fake, and is released after each test.
DateTime dia(int h, int n = 0)
{
    return orvek::platform::encodeDateTime({2024, 3, 15, h, n, 0, 0}).value();
}

class AtualizarVersaoAPPTest : public ::testing::Test {
protected:
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    TAtualizarVersaoAPP make()
    {
        TAtualizarVersaoAPP::Dependencias d;
        d.Agora = [this] { return agora; };
        d.ArquivoExiste = [this](const std::string& f) {
            EXPECT_EQ(f, TAtualizarVersaoAPP::kUpdaterExe);
            return updaterExiste;
        };
        d.ProcessoExiste = [this](const std::string& p) {
            EXPECT_EQ(p, TAtualizarVersaoAPP::kUpdaterExe);
            return updaterRodando;
        };
        d.VersaoPropria = [this] { return versao; };
        d.ExisteAtualizacao = [this](const std::string& s, const std::string& v) {
            consultas.push_back(s + "|" + v);
            if (!erroConsulta.empty())
                throw std::runtime_error(erroConsulta);
            return haNovaVersao;
        };
        d.IniciarDesanexado = [this](const std::string& exe, const std::vector<std::string>& args, const std::string& pasta) {
            inicios.push_back({exe, args, pasta});
            return erroInicio;
        };
        d.RelatarStatus = [this](bool email) {
            auto& c = TOrvek_UpdateConfig::GetInstance();
            relatos.push_back({c.LocalProc(), c.MsgErro.empty() ? "" : c.MsgErro[0], email});
        };
        return TAtualizarVersaoAPP(d);
    }

    struct Inicio {
        std::string exe;
        std::vector<std::string> args;
        std::string pasta;
    };
    struct Relato {
        std::string local, erro;
        bool email;
    };

    orvek::testing::ScopedOrvekRoot root;
    // Starts at 08:00 on 15/03/2024, far beyond the stage's initial FDtUpdate of 0, so the first
    // call passes the gate.
    DateTime agora = dia(8);
    bool updaterExiste = true, updaterRodando = false, haNovaVersao = true;
    std::string versao = "3.0.0.1", erroConsulta, erroInicio;
    std::vector<std::string> consultas;
    std::vector<Inicio> inicios;
    std::vector<Relato> relatos;
};

TEST_F(AtualizarVersaoAPPTest, StartsTheUpdaterWithFiveScrambledWords)
{
    auto step = make();
    step.AtualizarVersaoAPP();
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].exe, "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe");
    EXPECT_EQ(inicios[0].pasta, "C:\\ORVEKSISTEMAS\\Orvek_Update\\");
    ASSERT_EQ(inicios[0].args.size(), 5u);
    std::vector<std::string> claras;
    for (const std::string& a : inicios[0].args) {
        // A scrambled word must hold no blank, or it could be split in two on a command line.
        EXPECT_EQ(a.find(' '), std::string::npos);
        claras.push_back(TOrvekUtil::Criptografia("D", a));
    }
    // Restoring the words shows both their content and their order; the date is the day of the
    // faked clock in day/month/year form.
    EXPECT_EQ(claras, (std::vector<std::string>{"15/03/2024", "Orvek_Update13", "3.0.0.1", "OrvekSistemasUpdateService",
                                                "OrvekUpdateService.exe"}));
    EXPECT_TRUE(relatos.empty());
}

TEST_F(AtualizarVersaoAPPTest, ChecksAtMostEvery240Minutes)
{
    // One stage serves all rows, since the gate lives in its FDtUpdate. The expected counts are
    // therefore running totals: 08:00 makes the first query, 12:00 the second, and 12:01 is only
    // one minute after the new mark.
    auto step = make();
    struct Row {
        DateTime at;
        size_t consultas;
    } rows[] = {
        {dia(8), 1},         // first cycle after start
        {dia(8, 30), 1},     // 30 minutes later
        {dia(11, 59), 1},    // 239 minutes
        {dia(12), 2},        // 240 minutes: checked again
        {dia(12, 1), 2},
    };
    for (const Row& row : rows) {
        agora = row.at;
        step.AtualizarVersaoAPP();
        EXPECT_EQ(consultas.size(), row.consultas) << orvek::platform::formatDateTime("hh:nn", row.at);
    }
}

TEST_F(AtualizarVersaoAPPTest, NothingStartsWhenTheUpdaterIsMissingOrRunningOrUpToDate)
{
    // The consultas column shows how far the stage got: 0 when a local test stopped it, 1 when the
    // query ran and answered false.
    struct Row {
        const char* name;
        bool existe, rodando, nova;
        size_t consultas;
    } rows[] = {
        {"missing", false, false, true, 0},
        {"running", true, true, true, 0},
        {"no newer kit or login refused", true, false, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        updaterExiste = row.existe;
        updaterRodando = row.rodando;
        haNovaVersao = row.nova;
        consultas.clear();
        // A new stage for each row, because the gate closed by the previous row would otherwise
        // hide the case under test.
        auto step = make();
        step.AtualizarVersaoAPP();
        EXPECT_EQ(consultas.size(), row.consultas);
        EXPECT_TRUE(inicios.empty());
        EXPECT_TRUE(relatos.empty());
        // The gate was set anyway: a second call within 240 minutes does nothing.
        updaterExiste = true, updaterRodando = false;
        // With the updater now present and idle, only the time gate can hold this call back, so
        // the count must stay as it was.
        step.AtualizarVersaoAPP();
        EXPECT_EQ(consultas.size(), row.consultas);
    }
}

TEST_F(AtualizarVersaoAPPTest, SystemNameFollowsTheVersion)
{
    struct Row {
        const char* versao;
        const char* nome;
    } rows[] = {{"3.0.0.1", "Orvek_Update13"}, {"3.0.0.0", "Orvek_Update13"}, {"2.9.9.9", "Orvek_Update"},
                {"", "Orvek_Update"},        {"x.1", "Orvek_Update"},      {"10.0.0.0", "Orvek_Update13"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.versao);
        EXPECT_EQ(TOrvekUpdateUtil::NomeSistemaUpdater(row.versao), row.nome);
    }
    versao = "";
    auto step = make();
    step.AtualizarVersaoAPP();
    // Without version information the query still runs, with an empty version after the separator.
    ASSERT_EQ(consultas, (std::vector<std::string>{"Orvek_Update|"}));
}

TEST_F(AtualizarVersaoAPPTest, QueryErrorIsReportedAndMailed)
{
    erroConsulta = "HTTP 500";
    // Set beforehand because the stage puts its prefix in front of the current LocalProc rather
    // than replacing it.
    TOrvek_UpdateConfig::GetInstance().SetLocalProc("Atualizar Versão APP");
    auto step = make();
    step.AtualizarVersaoAPP();
    ASSERT_EQ(relatos.size(), 1u);
    EXPECT_EQ(relatos[0].local, "[AtualizarVersaoAPP][ERRO] Atualizar Versão APP");
    EXPECT_EQ(relatos[0].erro, "HTTP 500");
    EXPECT_TRUE(relatos[0].email);
    // The exception leaves the try block before the launch, so a failed query never starts the
    // updater.
    EXPECT_TRUE(inicios.empty());
}

TEST_F(AtualizarVersaoAPPTest, RefusedStartIsLoggedNotMailed)
{
    erroInicio = "Permission denied";
    TOrvek_UpdateConfig::GetInstance().SetLocalProc("Atualizar Versão APP");
    auto step = make();
    step.AtualizarVersaoAPP();
    ASSERT_EQ(relatos.size(), 1u);
    // A refused start arrives as a returned text, not an exception, and so takes the branch that
    // reports without mail.
    EXPECT_FALSE(relatos[0].email);
    // Searched for rather than compared whole, because the message puts the updater's path in
    // front of the reason.
    EXPECT_NE(relatos[0].erro.find("Permission denied"), std::string::npos);
}

} // namespace
