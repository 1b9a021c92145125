// The creation statements of the fiscal library's database Transmissoes.db, as
// the schema upkeep (TValidarSQLite) creates and rebuilds its tables.
#pragma once

namespace EsquemaTransmissoes {

inline constexpr const char* kCriarVersaoBD = "CREATE TABLE VersaoBD (versao INTEGER)";

// Notas as the first step creates it (18 columns).
inline constexpr const char* kCriarNotas18 =
    "CREATE TABLE Notas (data_operacao datetime, cstat Integer, xmotivo VARCHAR(70), chave VARCHAR(44) NOT NULL, "
    "tpEmis INTEGER, tpAmb INTEGER, serie_certificado VARCHAR(100), csc_token VARCHAR(40), id_token VARCHAR(20), "
    "versao_qrcode INTEGER, copia_xml VARCHAR(255), copia_xml_orig VARCHAR(255), obs VARCHAR(200), "
    "estacao VARCHAR(50), userwindows VARCHAR(20), ip_estacao VARCHAR(15), xml BLOB, xml_orig BLOB)";

// Notas as its rebuild leaves it (19 columns, ID_REQUISICAO first).
inline constexpr const char* kCriarNotas19 =
    "CREATE TABLE Notas (ID_REQUISICAO VARCHAR (100), chave CHAR (44) NOT NULL, tpEmis INTEGER, tpAmb INTEGER, "
    "serie_certificado VARCHAR (100), csc_token VARCHAR (40), id_token VARCHAR (20), versao_qrcode INTEGER, "
    "copia_xml VARCHAR (255), copia_xml_orig VARCHAR (255), obs VARCHAR (200), xml BLOB, xml_orig BLOB, "
    "estacao VARCHAR (50), userwindows VARCHAR (20), ip_estacao VARCHAR (15), data_operacao DATETIME, "
    "cstat INTEGER, xmotivo VARCHAR (70))";

// The rebuilds rename "TABLE <name>(" in these texts, so the name is followed
// by the parenthesis without a blank.
inline constexpr const char* kCriarEmails =
    "CREATE TABLE Emails(guid varchar(40) PRIMARY KEY UNIQUE NOT NULL, data DATETIME, "
    "usuario_smtp VARCHAR(60) NOT NULL, host_smtp VARCHAR(60) NOT NULL, senha VARCHAR(100) NOT NULL, "
    "ssl BOOLEAN, tls BOOLEAN, auto_seguro BOOLEAN, porta INTEGER, EmailEnvio VARCHAR(200), NomeEnvio VARCHAR(60), "
    "EmailResposta VARCHAR(200), SituacaoEnvio VARCHAR(1) DEFAULT 'G' NOT NULL, SyncBD BOOLEAN DEFAULT 0 NOT NULL, "
    "Assunto VARCHAR(100), Tentativas INTEGER NOT NULL DEFAULT 0)";
inline constexpr const char* kCriarEmailsDestinos =
    "CREATE TABLE Emails_Destinos(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
    "guid_email varchar(40) NOT NULL, email_destino VARCHAR(200))";
inline constexpr const char* kCriarEmailsAnexos =
    "CREATE TABLE Emails_Anexos(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
    "guid_email varchar(40) NOT NULL, email_anexo VARCHAR(255))";
inline constexpr const char* kCriarEmailsBody =
    "CREATE TABLE Emails_Body(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
    "guid_email varchar(40) NOT NULL, body TEXT)";
inline constexpr const char* kCriarEmailsCopia =
    "CREATE TABLE Emails_Copia(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
    "guid_email varchar(40) NOT NULL, email_copia VARCHAR(200))";

// The version the upkeep brings the database to.
inline constexpr int kVersaoAtual = 23;

} // namespace EsquemaTransmissoes
