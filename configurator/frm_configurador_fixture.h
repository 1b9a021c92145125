// The settings window under test: a private ORVEK_ROOT with the example
// deployment settings, the real data module on its SQLite Config.db, a
// recording message fake and a scripted folder picker.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "configurator/frm_configurador.h"
#include "configurator/grupo_radio.h"
#include "configurator/mensagem_fake.h"
#include "configurator/seletor_pasta.h"
#include "foundation/dm_dados.h"
#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "foundation/orvek_util_ini.h"
#include "platform/ini_file.h"
#include "platform/win_path.h"
#include "testing/scoped_orvek_root.h"

class TSeletorPastaFake : public ISeletorPasta {
public:
    std::optional<std::string> Resposta; // nothing: the user cancels
    std::vector<std::string> Inicios;    // the start folders asked with
    bool SelecionarPasta(const std::string& FDir, std::string& FPasta) override {
        Inicios.push_back(FDir);
        if (!Resposta)
            return false;
        FPasta = *Resposta;
        return true;
    }
};

class FrmConfiguradorFixture : public ::testing::Test {
protected:
    static constexpr const char* kIni = TOrvek_UpdateConfig::kConfigIni;
    static constexpr const char* kServidorIni = "C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI";

    FrmConfiguradorFixture() {
        TOrvek_UpdateConfig::ReleaseInstance();
        dm.SetFonteIdentidade([] { return TIdentidadeEstacao{"CAIXA01", "LOJA", "tecnico", "10.0.0.5", "SERIAL1", "Debian"}; });
        dm.SetFonteVersao([] { return std::string("3.0.0.1"); });
    }
    ~FrmConfiguradorFixture() override {
        janela.reset();
        TOrvek_UpdateConfig::ReleaseInstance();
    }

    void Ini(const std::string& pTexto) { raiz.writeFile(kIni, pTexto); }
    // A back-office folder whose SERVIDOR.INI names a PostgreSQL server that
    // refuses at once (nothing listens on port 1).
    void VeltraSemServidor() {
        raiz.writeFile(kServidorIni, "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\r\n[PGSQL]\r\nServer=127.0.0.1\r\n"
                                     "Port=1\r\nDatabase=veltra\r\nUser=" +
                                         TOrvekUtil::Criptografia("C", "u") +
                                         "\r\nPassword=" + TOrvekUtil::Criptografia("C", "p") + "\r\n");
    }
    std::string Chave(const std::string& pSecao, const std::string& pChave) {
        return TOrvekUtil::LerStringIni(kIni, pSecao, pChave, "<nenhum>");
    }

    TfrmConfigurador& Abrir() {
        janela = std::make_unique<TfrmConfigurador>(
            TColaboradoresConfigurador{dm, seletor, "C:\\ORVEKSISTEMAS\\Orvek_Update\\"});
        janela->show(); // laid out, so clicks land on the controls
        EXPECT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        return *janela;
    }
    template <typename T>
    T* W(const char* pNome) {
        T* widget = janela->findChild<T*>(pNome);
        EXPECT_NE(widget, nullptr) << pNome;
        return widget;
    }
    QLineEdit* Edit(const char* pNome) { return W<QLineEdit>(pNome); }
    void Clicar(const char* pNome) { QTest::mouseClick(W<QAbstractButton>(pNome), Qt::LeftButton); }
    void Digitar(const char* pNome, const QString& pTexto) {
        Edit(pNome)->clear();
        QTest::keyClicks(Edit(pNome), pTexto);
    }
    // A radio item takes clicks on its circle and caption only, not at the
    // middle of its (stretched) width.
    void Escolher(const char* pGrupo, int pItem) {
        auto* item = W<QAbstractButton>((std::string(pGrupo) + "Item" + std::to_string(pItem)).c_str());
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    }
    int Item(const char* pGrupo) { return W<TGrupoRadio>(pGrupo)->ItemIndex(); }
    std::vector<std::string> Textos() {
        std::vector<std::string> textos;
        for (const auto& caixa : mensagens.Caixas)
            textos.push_back(caixa.Texto());
        return textos;
    }
    int LinhasEstacao() {
        orvek::platform::DatabaseConnection conexao;
        conexao.params().set("DriverID", "SQLite");
        conexao.params().set("Database", TDMDados::kConfigDb);
        return static_cast<int>(conexao.execute("SELECT * FROM orvekupdate_estacao").rows.size());
    }

    orvek::testing::ScopedOrvekRoot raiz;
    TMensagemFake mensagens;
    TSeletorPastaFake seletor;
    TDMDados dm;
    std::unique_ptr<TfrmConfigurador> janela;
};
