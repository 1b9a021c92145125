// Tests of the connection parameters record.
#include "foundation/conexao_banco.h"

#include <gtest/gtest.h>

namespace {

// Checks that the parameter record is a plain holder: a new one reads empty or zero, and what a
// setter is given comes back unchanged from its getter. The fields get values that differ from one
// another before the first is read back, so a setter writing into a neighbouring field would show.
TEST(ConexaoBancoTest, StartsEmptyAndKeepsWhatIsWritten)
{
    TConexaoBanco c;
    EXPECT_EQ(c.Banco(), "");
    EXPECT_EQ(c.Password(), "");
    EXPECT_EQ(c.Porta(), 0);
    EXPECT_EQ(c.VersaoBD(), 0);
    EXPECT_EQ(c.PathMertech(), "");

    c.SetBanco("C:\\ORVEKSISTEMAS\\Config.db");
    c.SetPassword(" a=b ");
    c.SetHost("servidor");
    c.SetPorta(5433);
    c.SetUser("u");
    c.SetVersaoVeltraCompativel("3.0");
    c.SetDriverID("SQLite");
    // A negative number is kept too, since the setter has no range check.
    c.SetVersaoBD(-1);
    c.SetPathSVRVeltra("C:\\VELTRA\\");
    c.SetPathSVRINI("C:\\VELTRA\\SERVIDOR.INI");
    c.SetPathBD_DEF("C:\\VELTRA\\BD_DEF.DAT");
    c.SetversaoRetag("2024.1");
    c.SetPathPDVINI("C:\\PDV\\PDV.INI");
    c.SetPathMertech("C:\\PDV\\mertech.ini");
    EXPECT_EQ(c.Banco(), "C:\\ORVEKSISTEMAS\\Config.db");
    EXPECT_EQ(c.Password(), " a=b "); // stored as given, not trimmed
    EXPECT_EQ(c.Host(), "servidor");
    EXPECT_EQ(c.Porta(), 5433);
    EXPECT_EQ(c.User(), "u");
    EXPECT_EQ(c.VersaoVeltraCompativel(), "3.0");
    EXPECT_EQ(c.DriverID(), "SQLite");
    EXPECT_EQ(c.VersaoBD(), -1);
    EXPECT_EQ(c.PathSVRVeltra(), "C:\\VELTRA\\");
    EXPECT_EQ(c.PathSVRINI(), "C:\\VELTRA\\SERVIDOR.INI");
    EXPECT_EQ(c.PathBD_DEF(), "C:\\VELTRA\\BD_DEF.DAT");
    EXPECT_EQ(c.versaoRetag(), "2024.1");
    EXPECT_EQ(c.PathPDVINI(), "C:\\PDV\\PDV.INI");
    EXPECT_EQ(c.PathMertech(), "C:\\PDV\\mertech.ini");
    // An empty text replaces the old value; it is not taken as "leave as it is".
    c.SetHost("");
    EXPECT_EQ(c.Host(), "");
}

} // namespace
