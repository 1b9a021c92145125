// TOrvekDataSet: the routines that move records between queries and tables
// kept in memory.
#include <stdexcept>

#include "foundation/orvek_data_set.h"
#include "platform/text_case.h"

using orvek::platform::DatabaseError;
using orvek::platform::equalsIgnoringCase;
using orvek::platform::RecordState;

// Copies field values between queries and in-memory tables, pairing fields by position, and maps a
// record state to a command, where only kEdit gives an update. TrazerDadosFDQuery and
// TrazerDadosDataSet also require the names at a position to match; CopiarRegistroTabela goes by
// position alone. The single-record copies fill a record the caller has already opened and must
// post, while TrazerDadosDataSet appends and posts its own.
TTipoComando TOrvekDataSet::StateDataToTipoComando(TEstadoRegistro pState)
{
    return pState == RecordState::kEdit ? TTipoComando::tcUpdate : TTipoComando::tcInserir;
}

void TOrvekDataSet::TrazerDadosFDQuery(TTabelaMemoria& pFD, const TTabelaMemoria& pTbl)
{
    if (pFD.state() != RecordState::kEdit && pFD.state() != RecordState::kInsert)
        throw std::runtime_error(pFD.name() + ": a tabela não está em edição");
    for (size_t i = 0; i < pTbl.fieldCount() && i < pFD.fieldCount(); ++i) {
        const std::string& nome = pTbl.fields()[i].name;
        // The destination keeps its own ID. From id, nome, qtd into ID, NOME, outro only the
        // second value is copied.
        if (equalsIgnoringCase(nome, "ID") || !equalsIgnoringCase(nome, pFD.fields()[i].name))
            continue;
        pFD.setValue(i, pTbl.value(i));
    }
}

bool TOrvekDataSet::TrazerDadosDataSet(TQuery& pFD, TTabelaMemoria& pTbl)
{
    const std::vector<std::string>& nomes = pFD.fieldNames();
    for (pFD.first(); !pFD.eof(); pFD.next()) {
        // Outside the try, so cancel runs only for a record that was really opened.
        pTbl.append();
        try {
            for (size_t i = 0; i < nomes.size() && i < pTbl.fieldCount(); ++i)
                if (equalsIgnoringCase(nomes[i], pTbl.fields()[i].name))
                    pTbl.setValue(i, pFD.fieldAt(i).value());
            pTbl.post();
        } catch (...) {
            // The record that failed is dropped; those before it stay.
            pTbl.cancel();
            throw;
        }
    }
    return true;
}

bool TOrvekDataSet::CopiarRegistroTabela(const TQuery& aDtOrigem, TTabelaMemoria& aMemDest)
{
    const RecordState estado = aMemDest.state();
    if (estado != RecordState::kEdit && estado != RecordState::kInsert && estado != RecordState::kSetKey)
        throw std::runtime_error("Tabela de Destino não está em Edição.");
    try {
        // Bounded by the query's fields, not the table's: a query with more fields fails in
        // setValue and lands in the catch.
        for (size_t i = 0; i < aDtOrigem.fieldNames().size(); ++i)
            aMemDest.setValue(i, aDtOrigem.fieldAt(i).value());
    } catch (const std::exception&) {
        // Only an edit is cancelled; an insert stays open for the caller to deal with.
        if (aMemDest.state() == RecordState::kEdit)
            aMemDest.cancel();
        throw std::runtime_error("Não Foi Possível Copiar os Registros.");
    }
    return true;
}

bool TOrvekDataSet::AcertaTypeCampos(TTabelaMemoria& pDataSet, std::vector<std::string>& pLista)
{
    for (size_t i = 0; i < pDataSet.fieldCount(); ++i) {
        const orvek::platform::FieldDef& campo = pDataSet.fields()[i];
        if (campo.kind == orvek::platform::FieldKind::kBlob)
            continue;   // kinds without an accessor of their own are left alone
        try {
            // Writing the value back unchanged sends it through the field's own checks. setValue
            // needs an open record, so in browse state the first field already fails.
            const orvek::platform::DbValue valor = pDataSet.value(i);
            pDataSet.setValue(i, valor);
        } catch (const std::exception& e) {
            pLista.push_back(std::string(e.what()) + " " + pDataSet.name() + " Field " + campo.name);
            return false;
        }
    }
    return true;
}
