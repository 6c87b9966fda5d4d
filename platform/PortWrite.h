#pragma once

#include <QtGlobal>

namespace norvane {

// Hands bytes to an open serial port's device at once, without waiting and
// without the event loop: a write through QSerialPort's own queue costs the
// event loop a notifier switched on and off and a wake-up of its own for
// every answer. handle is QSerialPort::handle(). Returns how many bytes the
// device took (0 when it takes none now, or where the system has no such
// write); the caller queues the rest.
qint64 writePortNow(qintptr handle, const char* data, qint64 size);

} // namespace norvane
