// uEnumerado_Geral: the enumerations that several deliverables share.
#pragma once

#include <ostream>
#include <string>

#include "foundation/atributos_conv.h" // TAtribFiles and TAtributosConv belong to this unit too

// The ordinals (0, 1, 2, ... in the order written) are part of the contract:
// settings files and peers store some of them as numbers, and the member names
// of TDocFiscal and TNaturezaNota are written into folder names.

enum class TTipoLog { tmNormal, tmEnvioEmail };

enum class TAppEmUso { tmVeltra, tmPDVOrvek, tmOrvekDLL, tmOrvekUpdate, tmCheckout };

enum class TDocFiscal { NFe, NFCe, MDFe, CTe57, CTe67 };

enum class TModoEnvioEmail { mFila, mAguardarResposta };

enum class TModeBusca { tmExato, tmLike };

enum class TTipoComando { tcInserir, tcUpdate, tcExcluir };

enum class TNaturezaNota {
    tmAutorizada,
    tmCancelada,
    tmEntrada,
    tmAutorizado,
    tmCancelado,
    tmEncerrado,
    tmPrevisualizar,
};

enum class TTipoMensagem {
    MAviso,
    MPergunta,
    MErro,
    MListaAviso,
    MAvisoConfirmacao,
    MAvisoComTempo,
    MListaConfirmacao,
};

enum class TOrigemBD { BD_CTe, BD_Veltra, BD_Checkout, BD_OrvekDLL };

enum class TModoEnvioFiscal { mAssicrono, mSicrono };

// The member name exactly as declared ("tmEnvioEmail", "CTe57", ...); "" for a
// value outside the enumeration. Does no IO.
std::string NomeEnumerado(TTipoLog pValor);
std::string NomeEnumerado(TAppEmUso pValor);
std::string NomeEnumerado(TDocFiscal pValor);
std::string NomeEnumerado(TModoEnvioEmail pValor);
std::string NomeEnumerado(TModeBusca pValor);
std::string NomeEnumerado(TTipoComando pValor);
std::string NomeEnumerado(TNaturezaNota pValor);
std::string NomeEnumerado(TTipoMensagem pValor);
std::string NomeEnumerado(TOrigemBD pValor);
std::string NomeEnumerado(TModoEnvioFiscal pValor);

// Prints the member name (or "?<ordinal>" for a value outside the enumeration).
std::ostream& operator<<(std::ostream& pSaida, TTipoLog pValor);
std::ostream& operator<<(std::ostream& pSaida, TAppEmUso pValor);
std::ostream& operator<<(std::ostream& pSaida, TDocFiscal pValor);
std::ostream& operator<<(std::ostream& pSaida, TModoEnvioEmail pValor);
std::ostream& operator<<(std::ostream& pSaida, TModeBusca pValor);
std::ostream& operator<<(std::ostream& pSaida, TTipoComando pValor);
std::ostream& operator<<(std::ostream& pSaida, TNaturezaNota pValor);
std::ostream& operator<<(std::ostream& pSaida, TTipoMensagem pValor);
std::ostream& operator<<(std::ostream& pSaida, TOrigemBD pValor);
std::ostream& operator<<(std::ostream& pSaida, TModoEnvioFiscal pValor);
