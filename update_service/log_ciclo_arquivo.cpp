// The service's log entry in the log tree: see log_ciclo_arquivo.h.
#include "update_service/log_ciclo_arquivo.h"

#include <errno.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/win_path.h"
#include "update_service/texto_ciclo.h"

namespace fs = std::filesystem;

std::string GravarLogCiclo(const std::string& pTexto, orvek::platform::DateTime pMomento)
{
    try {
        using namespace orvek::platform;
        std::vector<std::string> linhas = {dateToStr(pMomento) + " " + timeToStr(pMomento), "-----------------"};
        std::vector<std::string> texto;
        TextoCiclo::DefinirTexto(texto, pTexto);
        linhas.insert(linhas.end(), texto.begin(), texto.end());
        std::string conteudo;
        for (const std::string& l : linhas)
            conteudo += l + "\r\n";

        // Entries of one millisecond take the next free millisecond's name, so
        // no entry replaces another (a cycle logs several in a row).
        constexpr double kMs = 1.0 / 86400000.0;
        for (int tentativa = 0; tentativa < 1000; ++tentativa) {
            const DateTime momento = pMomento + tentativa * kMs;
            const DateParts p = decodeDateTime(momento);
            char mes[3], ms[5];
            std::snprintf(mes, sizeof mes, "%02d", p.month);
            std::snprintf(ms, sizeof ms, "%04d", p.millisecond);
            const std::string pasta =
                "C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\" + std::to_string(p.year) + "\\" + mes + "\\";
            auto nativa = toNativePath(pasta);
            if (!nativa)
                return std::string();
            fs::create_directories(*nativa);
            const fs::path arquivo = *nativa / (formatDateTime("yyyymmddhhnnss", momento) + ms + ".log");
            const fs::path temporario = arquivo.string() + ".tmp" + std::to_string(::getpid());
            {
                std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
                out << conteudo;
                if (!out.flush())
                    return std::string();
            }
            // link() never replaces: the whole entry appears under a free name or not at all.
            const int r = ::link(temporario.c_str(), arquivo.c_str());
            const int erro = errno;
            ::unlink(temporario.c_str());
            if (r == 0)
                return arquivo.string();
            if (erro != EEXIST)
                return std::string();
        }
        return std::string();
    } catch (...) {
        return std::string(); // logging never fails its caller
    }
}
