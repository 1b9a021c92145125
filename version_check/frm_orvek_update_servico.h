// TfrmOrvekUpdateServico: the version check of the kit's programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TfrmOrvekUpdateServico {
public:
    static constexpr const char* kPastaKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

    // Exit codes of the program.
    static constexpr int kVersoesIguais = 0;
    static constexpr int kVersoesDiferentes = 1;
    static constexpr int kErro = 2;

    // The whole run: reads the file versions of Orvek_Update.exe (Update),
    // OrvekUpdateConfigurador.exe (Config) and OrvekUpdateService.exe (Service,
    // and again as Servico) in the kit folder; when they are not all equal,
    // logs and mails "Erro na validação de versão:" CR LF " Update(n)
    // Config(n) Service(n) Servico(n)" CR LF and the dotted versions
    // (TextoDivergencia), and returns kVersoesDiferentes. An
    // exception is logged and mailed as "[OrvekUpdateServico][Erro]: " + its
    // message and gives kErro. Blocks for the log mail; never raises.
    static int FormCreate();

    // True when every version text of pVersoes has the same four numbers. A
    // text that is not four dot-separated numbers (a missing file, a file
    // without version) counts as 0.0.0.0. Does no IO.
    static bool VersoesIguais(const std::vector<std::string>& pVersoes);

    // A version as the log shows it: its digits without the dots, read as a
    // decimal number (leading zeros dropped, any length); "0" when the text is
    // not four dot-separated numbers. Does no IO.
    static std::string NumeroSemPontos(const std::string& pVersao);

    // A version as the log's last line shows it: the text read, or "sem
    // versão" when it is not four dot-separated numbers. Does no IO.
    static std::string VersaoComPontos(const std::string& pVersao);

    // The log text for the versions Update, Config, Service and Servico: the
    // dot-less numbers, then a line " Versões: Update a.b.c.d, Config ...,
    // Service ..., Servico ..." with each version as read.
    static std::string TextoDivergencia(const std::string& pUpdate, const std::string& pConfig,
                                        const std::string& pService, const std::string& pServico);

private:
    // The four numbers of "a.b.c.d"; all zero when the text is anything else.
    static std::array<uint32_t, 4> Numeros(const std::string& pVersao);
};
