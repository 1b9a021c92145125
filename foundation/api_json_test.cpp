// Tests of the API's JSON form: date-times and entity members.
#include "foundation/api_json.h"

#include <gtest/gtest.h>

#include "foundation/atualizacao_sistemas.h"

namespace {

using orvek::platform::DateParts;
using orvek::platform::encodeDateTime;

// Checks the JSON form in both directions: date-time text alone first, then a whole entity
// written, read back and read from hand-made JSON. The tables pair an input with its expected
// parts or error member, and SCOPED_TRACE puts the row's name into a failure message.
// TAtualizacaoSistemas serves as the sample entity because it mixes plain and nullable members.
// The tests share no state and can run in any order.
TEST(ApiJsonTest, ReadsDateTimesWithAndWithoutFraction)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<DateParts> expected;
    };
    // An expected nullopt marks text that must be refused. The "zero date" row relies on default
    // DateParts encoding to 1899-12-30, the day that value 0 formats to in the next test.
    const Case cases[] = {
        {"plain", "2024-02-29T13:45:10", DateParts{2024, 2, 29, 13, 45, 10, 0}},
        {"one fraction digit is tenths", "2024-02-29T13:45:10.5", DateParts{2024, 2, 29, 13, 45, 10, 500}},
        {"microseconds cut to milliseconds", "2024-02-29T13:45:10.123987", DateParts{2024, 2, 29, 13, 45, 10, 123}},
        {"zero date", "1899-12-30T00:00:00", DateParts{}},
        {"no such day", "2023-02-29T00:00:00", std::nullopt},
        {"hour 24", "2024-01-01T24:00:00", std::nullopt},
        {"zone not accepted", "2024-01-01T00:00:00Z", std::nullopt},
        {"offset not accepted", "2024-01-01T00:00:00-03:00", std::nullopt},
        {"blank instead of T", "2024-01-01 00:00:00", std::nullopt},
        {"dot without digits", "2024-01-01T00:00:00.", std::nullopt},
        {"date only", "2024-01-01", std::nullopt},
        {"letters in fraction", "2024-01-01T00:00:00.1a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = TApiJson::LerDataHora(c.text);
        // Rejected rows end here, since the comparison below dereferences c.expected.
        if (!c.expected) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        // ASSERT rather than EXPECT: it leaves the test before *got is read from an empty
        // optional.
        ASSERT_TRUE(got.has_value());
        EXPECT_DOUBLE_EQ(*got, *encodeDateTime(*c.expected));
    }
}

TEST(ApiJsonTest, WritesDateTimesWithoutZoneOrFraction)
{
    EXPECT_EQ(TApiJson::FormatarDataHora(0), "1899-12-30T00:00:00");
    // The 750 ms are cut, not rounded up to second 10.
    EXPECT_EQ(TApiJson::FormatarDataHora(*encodeDateTime({2026, 12, 21, 8, 5, 9, 750})), "2026-12-21T08:05:09");
}

TEST(ApiJsonTest, EntityKeepsWhichNullableMembersHoldAValue)
{
    TAtualizacaoSistemas a;
    a.Id = 7;
    a.Sistema = "Orvek_Update13";
    a.Versao = "";   // a value, although empty
    a.dataExecutavel = *encodeDateTime({2026, 1, 2, 3, 4, 5, 0});

    const auto json = TApiJson::EntidadeParaJson(a);
    EXPECT_EQ(json["Versao"], "");
    // Indexing a const object needs the key to exist, which holds because EntidadeParaJson writes
    // a null for a nullable member without a value.
    EXPECT_TRUE(json["CaminhoFTP"].is_null());
    EXPECT_EQ(json["dataExecutavel"], "2026-01-02T03:04:05");
    // Equality holds because dataExecutavel has whole seconds; a fraction would be lost in the
    // text.
    EXPECT_EQ(TApiJson::EntidadeDeJson<TAtualizacaoSistemas>(json), a);
}

TEST(ApiJsonTest, IgnoresAnnotationAndUnknownMembersButNotWrongTypes)
{
    // The extra members do no harm because EntidadeDeJson looks up the declared names and never
    // walks the object. Versao is left out to show that an absent member stays without a value.
    const auto json = nlohmann::json::parse(R"({"$id":"1","@xdata.type":"XData.Default.AtualizacaoSistemas",
        "Id":3,"IDEmpresa":1,"Sistema":"X","novoMembro":true,"dataExecutavel":"2026-05-01T10:00:00.250"})");
    const auto a = TApiJson::EntidadeDeJson<TAtualizacaoSistemas>(json);
    EXPECT_EQ(a.Id, 3);
    EXPECT_EQ(a.Sistema, "X");
    EXPECT_FALSE(a.Versao.has_value());
    EXPECT_DOUBLE_EQ(*a.dataExecutavel, *encodeDateTime({2026, 5, 1, 10, 0, 0, 250}));

    struct Case {
        const char* name;
        const char* json;
        const char* member;
    };
    // Each object holds a single bad member, so the error can name only that one. 4294967296 is 2
    // to the power 32, which a bare cast to 32 bits would turn into 0.
    const Case wrong[] = {
        {"text for an integer", R"({"Id":"3"})", "TAtualizacaoSistemas.Id"},
        {"integer beyond 32 bits", R"({"IDEmpresa":4294967296})", "TAtualizacaoSistemas.IDEmpresa"},
        {"number for a text", R"({"Sistema":5})", "TAtualizacaoSistemas.Sistema"},
        {"date in another form", R"({"dataExecutavel":"01/05/2026"})", "TAtualizacaoSistemas.dataExecutavel"},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.name);
        try {
            (void)TApiJson::EntidadeDeJson<TAtualizacaoSistemas>(nlohmann::json::parse(c.json));
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const EApiErro& e) {
            EXPECT_EQ(e.Tipo, teaResposta);
            // The message must carry the entity and member name, as that is how a caller learns
            // which value was wrong.
            EXPECT_NE(std::string(e.what()).find(c.member), std::string::npos) << e.what();
        }
    }
    // Three shapes: an object instead of a list, a list whose element is not an object, and null,
    // which counts as an empty list.
    EXPECT_THROW((void)TApiJson::ResultadoLista<TAtualizacaoSistemas>(nlohmann::json::object()), EApiErro);
    EXPECT_THROW((void)TApiJson::ResultadoLista<TAtualizacaoSistemas>(nlohmann::json::parse("[1]")), EApiErro);
    EXPECT_TRUE(TApiJson::ResultadoLista<TAtualizacaoSistemas>(nullptr).empty());
}

} // namespace
