// The serial port the programs open: Qt SerialPort's, or on Windows the program's own over Win32.
#pragma once

#ifdef AEC_WIN_SERIAL_PORT
#include "ui/platform/WinSerialPort.h"
namespace ui {
using SystemSerialPort = WinSerialPort;
}
#else
#include "ui/platform/QtSerialPort.h"
namespace ui {
using SystemSerialPort = QtSerialPort;
}
#endif
