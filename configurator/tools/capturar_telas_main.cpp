// orvek-configurador-telas: saves pictures of the configurator's main window
// and of each kind of message box, built with sample settings under a private
// ORVEK_ROOT. Usage: orvek-configurador-telas <output folder> <Orvek_Deploy.ini>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "configurator/localidade_kit.h"
#include "configurator/frm_configurador.h"
#include "configurator/frm_mensagens_usuario.h"
#include "configurator/mensagem.h"
#include "configurator/seletor_pasta.h"
#include "foundation/dm_dados.h"
#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/win_path.h"

namespace fs = std::filesystem;

namespace {

void Gravar(const std::string& pWindows, const std::string& pTexto) {
    const fs::path arquivo = *orvek::platform::toNativePath(pWindows);
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary) << pTexto;
}

bool Salvar(QWidget& pJanela, const fs::path& pArquivo) {
    if (!QTest::qWaitForWindowExposed(&pJanela))
        std::cerr << "window not exposed\n";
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
    std::string Nome;
    bool Ok = true;

    int Exibir(TFrmMensagensUsuario& pCaixa) override {
        pCaixa.show();
        Ok &= Salvar(pCaixa, FPasta / ("configurador_caixa_" + Nome + ".png"));
        if (auto* detalhes = pCaixa.findChild<QPushButton*>("btnDetalhes"); detalhes && detalhes->isVisible()) {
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
        ok &= Salvar(janela, saida / "configurador_principal.png");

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
        TMensagem::SetExibidor(nullptr);
        ok &= fotografo.Ok;
        janela.hide();
    }
    TOrvek_UpdateConfig::ReleaseInstance();
    fs::remove_all(raiz);
    return ok ? 0 : 1;
}
