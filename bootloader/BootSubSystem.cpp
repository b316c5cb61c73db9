// This engine as the sub-system engine's host: the response timer and the port's state.
#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"

bool TBootLoader::PortReady() const {
    return state_.portReady && comms_.Open();
}

void TBootLoader::StartResponseTimer(int ms) {
    timer1Interval_ = ms;
    StartTimer1();
}

void TBootLoader::StopResponseTimer() {
    timer1_.stop();
}
