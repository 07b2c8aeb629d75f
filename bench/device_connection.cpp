#include "bench/device_connection.h"

#include "app/comm_window.h"
#include "app/connection.h"
#include "app/program_state.h"
#include "platform/gui/gui.h"

namespace {

// The baud rate's place in the Comm Window's list; 9600, its first choice, for one it lacks.
int baudEntry(std::uint32_t baud)
{
    const std::uint32_t bauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 8; ++i)
        if (bauds[i] == baud)
            return i;
    return 3;
}

}  // namespace

bool connectAt(std::uint32_t baud)
{
    scanComPorts();
    gui::setState(commctl::portList, 0);
    gui::setState(commctl::baudList, baudEntry(baud));
    gui::setState(commctl::modelList, 0);
    connectDevice();
    return connectedPort != 0;
}
