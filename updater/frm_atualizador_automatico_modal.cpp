// TFrmAtualizadorAutomatico::AtualizacaoAutomatica: the modal form of an
// automatic update, asked as the form's own routine asks.
#include "updater/frm_atualizador_automatico.h"

#include "foundation/orvek_update_util.h"
#include "foundation/orvek_util_ini.h"
#include "foundation/orvek_util_sistema.h"

bool TFrmAtualizadorAutomatico::AtualizacaoAutomatica(const std::string& aNomeSistema,
                                                      const std::string& aVersaoSistema)
{
    try {
        if (!TOrvekUtil::ExisteInternet())
            return false;
        std::string nome = aNomeSistema;
        if (TOrvekUpdateUtil::VersaoSemPontos(aVersaoSistema) < 3000 && (nome == "Quevrin" || nome == "Talmuse")) {
            // Unlike the self-update's question, no backslash is put between
            // the folder of the settings and the file.
            const std::string pasta =
                TOrvekUtil::LerStringIni("C:\\rez7\\Veltra\\Programs\\Servidor.ini", "Servidor", "Path", "");
            if (TOrvekUtil::LerStringIni(pasta + "Base0001\\BD_DEF.dat", "GERAL", "Versao_Retaguarda", "") != "5.02e")
                nome += "6";
        }
        if (!ObterConfiguracoesFTP(nome, aVersaoSistema))
            return false;
        return FJanela.MostrarModal(kTitulo) == 1;
    } catch (...) {
        return false;
    }
}
