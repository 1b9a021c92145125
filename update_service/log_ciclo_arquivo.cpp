// The service's log entry in the log tree: see log_ciclo_arquivo.h.
#include "update_service/log_ciclo_arquivo.h"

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
        const DateParts p = decodeDateTime(pMomento);
        char mes[3];
        std::snprintf(mes, sizeof mes, "%02d", p.month);
        char ms[5];
        std::snprintf(ms, sizeof ms, "%04d", p.millisecond);
        const std::string pasta =
            "C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\" + std::to_string(p.year) + "\\" + mes + "\\";
        auto nativa = toNativePath(pasta);
        if (!nativa)
            return std::string();
        fs::create_directories(*nativa);
        const fs::path arquivo = *nativa / (formatDateTime("yyyymmddhhnnss", pMomento) + ms + ".log");

        std::vector<std::string> linhas = {dateToStr(pMomento) + " " + timeToStr(pMomento), "-----------------"};
        std::vector<std::string> texto;
        TextoCiclo::DefinirTexto(texto, pTexto);
        linhas.insert(linhas.end(), texto.begin(), texto.end());
        const fs::path temporario = arquivo.string() + ".tmp";
        {
            std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
            for (const std::string& l : linhas)
                out << l << "\r\n";
            if (!out.flush())
                return std::string();
        }
        fs::rename(temporario, arquivo);
        return arquivo.string();
    } catch (...) {
        return std::string(); // logging never fails its caller
    }
}
