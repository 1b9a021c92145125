// OrvekUpdateServico.exe: compares the versions of the kit's programs once and
// ends. Arguments are ignored (the updater runs this file with "/uninstall
// /silent" while the retired service of this name is still installed).
#include "foundation/maquina_util.h"
#include "foundation/orvek_update_config.h"
#include "version_check/frm_orvek_update_servico.h"

int main()
{
    const int codigo = TfrmOrvekUpdateServico::FormCreate();
    TMaquinaUtil::FreeMaquina();
    TOrvek_UpdateConfig::ReleaseInstance();
    return codigo;
}
