// TModeloSequencia: see modelo_sequencia.h.
#include "fiscal_mail_service/modelo_sequencia.h"

// Clears a series object in place, field by field, without touching codigofilial.
void TModeloSequencia::Limpar()
{
    id = 0;
    modelo = 0;
    id_emitente = 0;
    serie = 0;
    sequencia = 0;
    Erros.clear();
}
