// TServico: a service's raw state code as the service manager reports it.
#pragma once

#include <cstdint>
#include <string>

class TServico {
public:
    // The raw state code of service sWinService on computer sComputerName (""
    // or this computer's own name, any letter case, is the local computer):
    // 1 to 7 the service's state (1 stopped, 2 start pending, 3 stop pending,
    // 4 running, 5 continue pending, 6 pause pending, 7 paused), -1 when it is
    // not installed (or its name is not a plain service name), 0 when its state
    // cannot be read, -2 when the service manager cannot be reached (another
    // computer's always: this kit manages only its own). Never raises. Reads the
    // service registry and the process table.
    static int32_t fncGetStatusWinService(const std::string& sWinService, const std::string& sComputerName);

    // The pid of the local service's process as the service manager knows it
    // (the process it started, whatever its program file is called now); 0
    // when the service has none (stopped, not installed, unreadable). The kit
    // asks this, never a process name any user may run. Never raises.
    static int32_t ProcessoServico(const std::string& sWinService);
};
