// Test fixture of the update service object: a private ORVEK_ROOT with the
// settings file, the cycle double, a fake clock for the event loop and the
// service under test made on demand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/orvek_update_config.h"
#include "platform/ini_file.h"
#include "testing/fake_loop_clock.h"
#include "testing/scoped_orvek_root.h"
#include "update_service/ciclo_atualizacao_fake.h"
#include "update_service/orvek_sistemas_update_service.h"

// A moment of the tests' calendar, on the hour.
inline orvek::platform::DateTime Momento(int ano, int mes, int dia, int hora = 10)
{
    return *orvek::platform::encodeDateTime({ano, mes, dia, hora, 0, 0, 0});
}

class UpdateServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOrvek_UpdateConfig::ReleaseInstance();
        Ini("Tempo", "Minutos", "30");
        Ini("Pasta", "PDVORVEK", "C:\\SISTEMAS\\PDVORVEK\\");
        Ini("Pasta", "Veltra", "C:\\REZ7\\VELTRA\\");
        Ini("Estacao", "Data", "09/05/2024");
        Ini("Geral", "Origem", "0");
        Ini("Geral", "Banco", "0");
    }
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    // A fresh settings file, cycle double and service for the next row of a table.
    void Recomecar()
    {
        TearDown();
        SetUp();
        ciclo = FakeCicloAtualizacao();
        servico.reset();
    }

    std::filesystem::path IniNativo() const { return root.native(TOrvek_UpdateConfig::kConfigIni); }
    void Ini(const char* secao, const char* chave, const std::string& valor)
    {
        std::filesystem::create_directories(IniNativo().parent_path());
        ASSERT_TRUE(orvek::platform::iniWriteString(IniNativo(), secao, chave, valor).ok());
    }
    std::string LerIni(const char* secao, const char* chave)
    {
        return orvek::platform::iniReadString(IniNativo(), secao, chave, "<ausente>");
    }
    // The service object, made on first use so each test sets the INI first.
    TOrvekSistemasUpdateService& Servico()
    {
        if (!servico)
            servico = std::make_unique<TOrvekSistemasUpdateService>(loop, ciclo, [this] { return agora; });
        return *servico;
    }
    void Executar()
    {
        TOrvek_UpdateConfig::GetInstance().LerIni();
        Servico().Executar();
    }
    // The "Ponto Aproximado do Local: " line of a report ("" when absent).
    static std::string Local(const std::string& relatorio)
    {
        const std::string rotulo = "Ponto Aproximado do Local: ";
        const size_t p = relatorio.find(rotulo);
        if (p == std::string::npos)
            return "";
        const size_t fim = relatorio.find("\r\n", p);
        return relatorio.substr(p + rotulo.size(), fim == std::string::npos ? std::string::npos : fim - p - rotulo.size());
    }

    orvek::testing::ScopedOrvekRoot root;
    std::shared_ptr<orvek::testing::FakeLoopClock> relogio = std::make_shared<orvek::testing::FakeLoopClock>();
    orvek::platform::EventLoop loop{relogio};
    FakeCicloAtualizacao ciclo;
    orvek::platform::DateTime agora = Momento(2024, 5, 10);
    std::unique_ptr<TOrvekSistemasUpdateService> servico;
};
