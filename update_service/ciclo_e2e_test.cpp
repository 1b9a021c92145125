// End-to-end test of the update cycle: the real service object and stage
// wiring on a SQLite Config.db, a point-of-sale folder and the API double,
// driven through whole cycles, checked by what a user finds afterwards.
#include "update_service/ciclo_e2e_fixture.h"

namespace {

using namespace e2e;
using CicloE2ETest = CicloE2EFixture;

TEST_F(CicloE2ETest, CyclesInstallOnceReportOnceADayAndFollowTheServersPackageList)
{
    const orvek::platform::DateTime dia = kDia;
    const std::string hoje = orvek::platform::dateToStr(dia);

    // (1) First cycle: the point of sale and the new package are installed,
    // the package's program runs in its folder, the station is reported.
    Ciclo(dia + 9.0 / 24);
    EXPECT_EQ(LogDoCiclo().find("ERRO"), std::string::npos) << LogDoCiclo();
    EXPECT_EQ(Arquivo(kExePDV), pdvNovo);
    EXPECT_EQ(Arquivo(std::string(kProgramas) + "PDV.old"), original);
    EXPECT_TRUE(fs::exists(root.native(std::string(kPastaAtualiza) + "PDVORVEK\\PDV_310.zip")));
    EXPECT_EQ(Arquivo(std::string(kDestino) + "tabela.txt"), "tabela nova");
    EXPECT_EQ(Arquivo(std::string(kDestino) + "versao.ini"), "[Pacote]\r\nVersao=2\r\n");
    EXPECT_EQ(Arquivo(std::string(kPastaAtualiza) + "Tabelas\\tabelas_2.zip"), zipTabelas);
    EXPECT_EQ(AguardarExecucoes("instalar\n"), "instalar\n");
    EXPECT_EQ(Linhas("SELECT id, versao, ativo, arquivo, arq_executar, dt_alt IS NULL FROM orvekupdate_pacote"),
              (Tabela{{"10", "2", "T", "tabelas_2.zip", "instalar.sh", "1"}}));
    EXPECT_EQ(Linhas("SELECT descricao, arquivo, destino, arq_versao FROM orvekupdate_atualizacao ORDER BY id"),
              (Tabela{{"PDVORVEK", "PDV.exe", kProgramas, "3.0.0.1"}, {"Tabelas", "versao.ini", kDestino, "2"}}));
    EXPECT_EQ(Linhas("SELECT emuso, inicio_trabalho IS NOT NULL, fim_trabalho IS NOT NULL FROM orvekupdate_estacao"),
              (Tabela{{"N", "1", "1"}}));
    auto relatorios = api.stationReports();
    ASSERT_EQ(relatorios.size(), 1u);
    EXPECT_EQ(relatorios[0]["empresa_cnpj"], kCNPJ);
    EXPECT_EQ(relatorios[0]["config_pdv"], kPastaPDV);
    EXPECT_EQ(relatorios[0]["config_pasta_atualiza"], kPastaAtualiza);
    EXPECT_EQ(relatorios[0]["versao_pdv"], "3.0.0.1");   // as found before the update
    EXPECT_EQ(relatorios[0]["dt_iniciado"], "2026-12-21T08:00:00");
    EXPECT_NE(relatorios[0]["config_ini"].get<std::string>().find("[Estacao]"), std::string::npos);
    EXPECT_EQ(Ini("Estacao", "Data"), hoje);
    EXPECT_EQ(Ini("Geral", "FalhaSQLite"), "<ausente>");
    EXPECT_EQ(Ini("Geral", "Banco"), "1");
    EXPECT_NE(Ini("Geral", "CNPJ"), kCNPJ);   // kept scrambled
    EXPECT_TRUE(TrabalhoVazio());
    const size_t downloads = Downloads();
    EXPECT_EQ(downloads, 2u);

    // (2) Second cycle of the day, unchanged list and product: nothing is
    // fetched or installed again, no second report.
    Ciclo(dia + 10.0 / 24);
    EXPECT_EQ(LogDoCiclo().find("ERRO"), std::string::npos) << LogDoCiclo();
    EXPECT_EQ(Downloads(), downloads);
    EXPECT_EQ(api.stationReports().size(), 1u);
    EXPECT_EQ(api.requestsTo("/api/VersaoSistema/Dados").size(), 2u);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM orvekupdate_atualizacao"), (Tabela{{"2"}}));
    EXPECT_EQ(Linhas("SELECT dt_alt IS NULL FROM orvekupdate_pacote"), (Tabela{{"1"}}));
    // The tick armed the timer again, with the settings' interval.
    EXPECT_TRUE(servico.Timer1().enabled());
    EXPECT_EQ(servico.Timer1().interval(), std::chrono::minutes(30));

    // (3) Next day, only arq_executar changed on the server: the row follows,
    // nothing is downloaded or reinstalled; the day's report goes out.
    pacote["arq_executar"] = "instalar2.sh";
    Cenario({pacote});
    ASSERT_TRUE(orvek::platform::iniWriteString(root.native(TOrvek_UpdateConfig::kConfigIni), "Tempo", "Minutos",
                                                "45").ok());
    Ciclo(dia + 1 + 9.0 / 24);
    EXPECT_EQ(servico.Timer1().interval(), std::chrono::minutes(45));
    EXPECT_EQ(Ini("Tempo", "Minutos"), "45");
    EXPECT_EQ(LogDoCiclo().find("ERRO"), std::string::npos) << LogDoCiclo();
    EXPECT_EQ(Linhas("SELECT arq_executar, dt_alt IS NOT NULL FROM orvekupdate_pacote"),
              (Tabela{{"instalar2.sh", "1"}}));
    EXPECT_EQ(Downloads(), downloads);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM orvekupdate_atualizacao"), (Tabela{{"2"}}));
    EXPECT_EQ(api.stationReports().size(), 2u);
    // The report carries the version this cycle found installed.
    EXPECT_EQ(api.stationReports().at(1)["versao_pdv"], "3.1.0.0");
    EXPECT_EQ(Ini("Estacao", "Data"), orvek::platform::dateToStr(dia + 1));

    // (4) Deactivated on the server: the row says so; nothing is removed.
    pacote["ativo"] = false;
    Cenario({pacote});
    Ciclo(dia + 1 + 10.0 / 24);
    EXPECT_EQ(Linhas("SELECT ativo FROM orvekupdate_pacote"), (Tabela{{"F"}}));
    EXPECT_EQ(Arquivo(std::string(kDestino) + "tabela.txt"), "tabela nova");
    EXPECT_EQ(Downloads(), downloads);

    // (5) Active again while this station's copy is gone (as on a second
    // station): installed from the shared package folder, no download, and
    // the changed program is the one that runs.
    pacote["ativo"] = true;
    Cenario({pacote});
    fs::remove_all(root.native(kDestino));
    Ciclo(dia + 1 + 11.0 / 24);
    EXPECT_EQ(LogDoCiclo().find("ERRO"), std::string::npos) << LogDoCiclo();
    EXPECT_EQ(Downloads(), downloads);
    EXPECT_EQ(Arquivo(std::string(kDestino) + "tabela.txt"), "tabela nova");
    EXPECT_EQ(AguardarExecucoes("instalar2\n"), "instalar2\n");
    EXPECT_EQ(Linhas("SELECT descricao FROM orvekupdate_atualizacao ORDER BY id"),
              (Tabela{{"PDVORVEK"}, {"Tabelas"}, {"Tabelas"}}));

    // (6) A package whose ZIP is not on the download area: its lines are
    // mailed under the package stage, the next package is installed.
    auto falta = pacote;
    falta["id"] = 30, falta["descricao"] = "Falta", falta["url"] = "falta.zip", falta["caminho"] = "C:\\ORVEK\\FALTA\\";
    auto bom = pacote;
    bom["id"] = 40, bom["descricao"] = "Bom", bom["url"] = "bom.zip", bom["caminho"] = "C:\\ORVEK\\BOM\\";
    bom["arq_executar"] = "";
    Cenario({pacote, falta, bom});
    api.serveFile("OrvekUpdate/Pacotes/bom.zip", Zip("bom", {{"b.txt", "b", false}}));
    Ciclo(dia + 1 + 12.0 / 24);
    EXPECT_NE(LogDoCiclo().find("Ponto Aproximado do Local: [AtualizaPacotes][ERRO] Atualiza Pacotes\r\n"
                                "HTTP/1.1 404 Not Found (falta.zip)\r\n"
                                "[AtualizaPacoteBD] não foi possivel baixar pacote: falta.zip"),
              std::string::npos)
        << LogDoCiclo();
    EXPECT_NE(LogDoCiclo().find("Timer Tempo: 45min\r\nTimer Status: Off\r\n"), std::string::npos);
    EXPECT_EQ(Arquivo("C:\\ORVEK\\BOM\\b.txt"), "b");
    EXPECT_FALSE(fs::exists(root.native("C:\\ORVEK\\FALTA\\")));
    EXPECT_EQ(Linhas("SELECT id FROM orvekupdate_pacote ORDER BY id"), (Tabela{{"10"}, {"40"}}));
    EXPECT_EQ(Linhas("SELECT emuso FROM orvekupdate_estacao"), (Tabela{{"N"}}));
    EXPECT_TRUE(TrabalhoVazio());

    // No cycle logged the API's password or tokens.
    const auto contas = orvek::testing::ApiScenario::exampleDeploy();
    for (const std::string& segredo : {contas.senha, contas.token, contas.tokenEstacao})
        EXPECT_EQ(Logs().find(segredo), std::string::npos) << segredo;
}

TEST_F(CicloE2ETest, AnEmptyTokenEndsTheCycleAfterTheEndStampAndItsReportNamesTheClosingStage)
{
    const orvek::platform::DateTime dia = kDia;
    Ciclo(dia + 9.0 / 24);
    ASSERT_EQ(LogDoCiclo().find("ERRO"), std::string::npos) << LogDoCiclo();
    const Tabela fimAntes = Linhas("SELECT fim_trabalho FROM orvekupdate_estacao");

    // (7) Both log-ins of this cycle (product, packages) answer an empty token:
    // the product has nothing to install, the package stage raises and ends
    // the cycle.
    api.script("/api/LoginService/Login", {ScriptedResponse::wrapped(""), ScriptedResponse::wrapped("")});
    fs::remove_all(root.native(kDestino));
    Ciclo(dia + 10.0 / 24);
    const std::string log = LogDoCiclo();
    EXPECT_NE(log.find("Ponto Aproximado do Local: [Executar][ERRO] Fechando conexão com Banco de Dados\r\n"
                       "Não foi possivel buscar o token do servidor remoto"),
              std::string::npos)
        << log;
    // The installation was skipped; the end stamp was still written.
    EXPECT_FALSE(fs::exists(root.native(kDestino)));
    const Tabela fimDepois = Linhas("SELECT emuso, fim_trabalho IS NOT NULL, fim_trabalho FROM orvekupdate_estacao");
    ASSERT_EQ(fimDepois.size(), 1u);
    EXPECT_EQ(fimDepois[0][0], "N");
    EXPECT_EQ(fimDepois[0][1], "1");
    EXPECT_NE(fimDepois[0][2], fimAntes.at(0).at(0));
    EXPECT_FALSE(kit.DMDados().FDConx.connected());
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM orvekupdate_atualizacao"), (Tabela{{"2"}}));

    // The next cycle installs what this one skipped.
    Ciclo(dia + 11.0 / 24);
    EXPECT_EQ(LogDoCiclo().find("ERRO"), std::string::npos) << LogDoCiclo();
    EXPECT_EQ(Arquivo(std::string(kDestino) + "tabela.txt"), "tabela nova");
    EXPECT_EQ(AguardarExecucoes("instalar\n"), "instalar\n");
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM orvekupdate_atualizacao"), (Tabela{{"3"}}));
    EXPECT_EQ(api.stationReports().size(), 1u);
}

} // namespace
