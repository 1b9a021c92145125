// Grid columns from a real query's fields, and the picker's path mapping.
#include "configurator/orvek_data_set_grid.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "configurator/manipular_arquivos_seletores.h"
#include "platform/database_connection.h"
#include "platform/database_query.h"
#include "platform/memory_table.h"
#include "testing/scoped_orvek_root.h"

namespace {

// Checks how wanted fields become grid columns and how picker paths are translated to and from
// their Windows form. Plain name lists, an in-memory table and an open query each go through
// MontaColunaGrid, and Cabecalhos then reads the headers back by role. The display role holds the
// upper-case caption, and the user role holds the field name as its source spells it. The path
// test works on a scoped root, so drive C: there is a folder beneath that root.
std::vector<std::string> Cabecalhos(const QStandardItemModel& pGrid, int pPapel) {
    std::vector<std::string> textos;
    for (int i = 0; i < pGrid.columnCount(); ++i)
        textos.push_back(pGrid.headerData(i, Qt::Horizontal, pPapel).toString().toStdString());
    return textos;
}

} // namespace

TEST(OrvekDataSetGridTest, OneColumnPerWantedFieldInFieldOrderCaptionedInUpperCase) {
    struct Caso {
        const char* nome;
        std::vector<std::string> campos, desejados, legendas, vinculos;
    };
    // In the first case the fields a, B, c are tested in that order against C and A: a matches as
    // A, B is dropped and c matches as C. The order of the wanted names therefore has no effect on
    // the columns.
    const Caso casos[] = {
        {"A and C of A B C", {"a", "B", "c"}, {"C", "A"}, {"A", "C"}, {"a", "c"}},
        {"none present", {"a", "b"}, {"X"}, {}, {}},
        {"wanted names compare exactly, in upper case", {"a", "b"}, {"a", "B"}, {"B"}, {"b"}},
        {"no wanted names", {"a"}, {}, {}, {}},
        {"a repeated field gives two columns", {"a", "A"}, {"A"}, {"A", "A"}, {"a", "A"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QStandardItemModel grid;
        grid.setColumnCount(5); // columns and rows of an earlier query go
        grid.setRowCount(3);
        TOrvekDataSetGrid::MontaColunaGrid(grid, caso.campos, caso.desejados);
        EXPECT_EQ(grid.rowCount(), 0);
        EXPECT_EQ(Cabecalhos(grid, Qt::DisplayRole), caso.legendas);
        // The user role must keep the source's spelling: it ties a column to its field, while the
        // caption is only for display.
        EXPECT_EQ(Cabecalhos(grid, Qt::UserRole), caso.vinculos);
    }
}

TEST(OrvekDataSetGridTest, TakesTheFieldsOfAnInMemoryRecordSet) {
    using orvek::platform::FieldKind;
    const orvek::platform::MemoryTable tabela("pacotes", {{"id", FieldKind::kInteger},
                                                          {"Descricao", FieldKind::kString},
                                                          {"versao", FieldKind::kString}});
    QStandardItemModel grid;
    // The wanted names are given in the reverse of field order, so a grid that followed them would
    // put VERSAO first and fail.
    TOrvekDataSetGrid::MontaColunaGrid(grid, tabela, {"VERSAO", "DESCRICAO"});
    EXPECT_EQ(Cabecalhos(grid, Qt::DisplayRole), (std::vector<std::string>{"DESCRICAO", "VERSAO"}));
    EXPECT_EQ(Cabecalhos(grid, Qt::UserRole), (std::vector<std::string>{"Descricao", "versao"}));
}

TEST(OrvekDataSetGridTest, TakesTheFieldsOfAnOpenQuery) {
    orvek::testing::ScopedOrvekRoot raiz;
    orvek::platform::DatabaseConnection conexao;
    conexao.params().set("DriverID", "SQLite");
    conexao.params().set("Database", (raiz.root() / "grade.db").string());
    orvek::platform::DatabaseQuery consulta(conexao);
    // A select of constants needs no table, so the new database file can stay empty.
    consulta.setSql("select 1 as id, 'x' as descricao, 2 as versao");
    consulta.open();
    QStandardItemModel grid;
    // The middle field, descricao, is not wanted and leaves no gap: id and versao become columns 0
    // and 1.
    TOrvekDataSetGrid::MontaColunaGrid(grid, consulta, {"VERSAO", "ID"});
    EXPECT_EQ(Cabecalhos(grid, Qt::DisplayRole), (std::vector<std::string>{"ID", "VERSAO"}));
}

TEST(ManipularArquivosSeletoresTest, PathsGoBetweenWindowsFormAndTheDialog) {
    orvek::testing::ScopedOrvekRoot raiz;
    // Writing this file makes the folder exist, which the first check needs: a missing folder
    // would give the drive instead.
    raiz.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI", "");
    const std::string veltra = raiz.native("C:\\REZ7\\VELTRA").string();
    EXPECT_EQ(TManipularArquivos::PastaInicialNativa("C:\\REZ7\\VELTRA\\"), veltra);
    // A folder that does not exist starts at its drive; no drive, at the root.
    EXPECT_EQ(TManipularArquivos::PastaInicialNativa("C:\\NAO\\EXISTE"), raiz.native("C:\\").string());
    EXPECT_EQ(TManipularArquivos::PastaInicialNativa("C:"), raiz.native("C:\\").string());
    // The expected result is the root itself, not a folder two levels above it.
    EXPECT_EQ(TManipularArquivos::PastaInicialNativa("..\\..\\etc"), raiz.root().string());
    EXPECT_EQ(TManipularArquivos::CaminhoEscolhido(veltra), "C:\\REZ7\\VELTRA");
    EXPECT_EQ(TManipularArquivos::CaminhoEscolhido(""), "");

    EXPECT_EQ(TManipularArquivos::TituloSelecionarArquivo("*.zip", ""), "Arquivos do Tipo *.zip");
    EXPECT_EQ(TManipularArquivos::TituloSelecionarArquivo("*.zip", "Pacotes"), "Pacotes *.zip");
    // Qt file dialogs take the patterns of a name filter from the parentheses, so the mask has to
    // stand inside them.
    EXPECT_EQ(TManipularArquivos::FiltroSelecionarArquivo("*.zip", "Pacotes"), "Pacotes (*.zip)");
}
