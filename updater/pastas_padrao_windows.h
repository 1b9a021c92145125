// TPastasPadraoWindows: the Windows temporary, Windows and system folders, as
// the Windows-form folders the kit maps under ORVEK_ROOT.
#pragma once

#include <string>

class TPastasPadraoWindows {
public:
    // "C:\Windows\Temp\", with its trailing backslash; the folder is created
    // when missing. (The self-update downloads into a private folder of its
    // own instead, so no other user can reach the archive.)
    static std::string PastaTempWindows();
    // "C:\Windows". Does no IO.
    static std::string PastaWindows();
    // "C:\Windows\System32". Does no IO.
    static std::string PastaWindowsSystem();
};
