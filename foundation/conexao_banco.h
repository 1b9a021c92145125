// TConexaoBanco: how to reach one database of the maker's products and where that
// product's settings files are. A plain value: no checks, no behaviour.
#pragma once

#include <cstdint>
#include <string>

class TConexaoBanco {
public:
    // Every text empty, both numbers 0.
    TConexaoBanco() = default;

    // Database name (PostgreSQL) or full path of the database file (SQLite).
    const std::string& Banco() const { return FBanco; }
    void SetBanco(const std::string& v) { FBanco = v; }
    // Password and user in the clear, as the reader restored them.
    const std::string& Password() const { return FPassword; }
    void SetPassword(const std::string& v) { FPassword = v; }
    const std::string& Host() const { return FHost; }
    void SetHost(const std::string& v) { FHost = v; }
    int32_t Porta() const { return FPorta; }
    void SetPorta(int32_t v) { FPorta = v; }
    const std::string& User() const { return FUser; }
    void SetUser(const std::string& v) { FUser = v; }
    // SERVIDOR.INI [PGSQL] VersaoVeltraCompativel.
    const std::string& VersaoVeltraCompativel() const { return FVersaoVeltraCompativel; }
    void SetVersaoVeltraCompativel(const std::string& v) { FVersaoVeltraCompativel = v; }
    // "PG" or "SQLite".
    const std::string& DriverID() const { return FDriverID; }
    void SetDriverID(const std::string& v) { FDriverID = v; }
    int32_t VersaoBD() const { return FVersaoBD; }
    void SetVersaoBD(int32_t v) { FVersaoBD = v; }
    const std::string& PathSVRVeltra() const { return FPathSVRVeltra; }
    void SetPathSVRVeltra(const std::string& v) { FPathSVRVeltra = v; }
    const std::string& PathSVRINI() const { return FPathSVRINI; }
    void SetPathSVRINI(const std::string& v) { FPathSVRINI = v; }
    const std::string& PathBD_DEF() const { return FPathBD_DEF; }
    void SetPathBD_DEF(const std::string& v) { FPathBD_DEF = v; }
    const std::string& versaoRetag() const { return FversaoRetag; }
    void SetversaoRetag(const std::string& v) { FversaoRetag = v; }
    const std::string& PathPDVINI() const { return FPathPDVINI; }
    void SetPathPDVINI(const std::string& v) { FPathPDVINI = v; }
    const std::string& PathMertech() const { return FPathMertech; }
    void SetPathMertech(const std::string& v) { FPathMertech = v; }

private:
    std::string FBanco;
    std::string FPassword;
    std::string FHost;
    int32_t FPorta = 0;
    std::string FUser;
    std::string FVersaoVeltraCompativel;
    std::string FDriverID;
    int32_t FVersaoBD = 0;
    std::string FPathSVRVeltra;
    std::string FPathSVRINI;
    std::string FPathBD_DEF;
    std::string FversaoRetag;
    std::string FPathPDVINI;
    std::string FPathMertech;
};
