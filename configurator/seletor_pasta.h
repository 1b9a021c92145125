// ISeletorPasta: how the settings window asks for a folder; the program uses
// TManipularArquivos::SelecionarPasta, tests a scripted answer.
#pragma once

#include <string>

class ISeletorPasta {
public:
    virtual ~ISeletorPasta() = default;
    // True with the chosen folder (Windows form) in FPasta; False on cancel,
    // FPasta left alone. Blocks while asking.
    virtual bool SelecionarPasta(const std::string& FDir, std::string& FPasta) = 0;
};

// The folder dialog of the platform.
class TSeletorPastaDialogo : public ISeletorPasta {
public:
    bool SelecionarPasta(const std::string& FDir, std::string& FPasta) override;
};
