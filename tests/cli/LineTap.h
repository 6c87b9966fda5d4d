#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace norvane::test {
class DevicePty;
}

// Stands on the line between the device simulator and the program and keeps
// every byte that goes either way. The simulator makes its pseudo-terminal
// behind deviceLink (its --pty); the program opens programLink, a link to a
// pseudo-terminal of the tap's own. The tap opens the simulator's side only
// once the program has opened its port, so the simulator starts then; a
// program that closes its port leaves the simulator's side open until the
// simulator ends, and then the program's side goes too, as the line does
// when the device goes away.
class LineTap : public QObject {
    Q_OBJECT
public:
    LineTap(QString deviceLink, QString programLink);
    ~LineTap() override;

    // Makes the program's pseudo-terminal and its link; false when it cannot.
    bool start();
    // The simulator has closed its side and the tap has let go of both.
    bool done() const { return m_done; }

    const QByteArray &fromDevice() const { return m_fromDevice; }
    const QByteArray &fromProgram() const { return m_fromProgram; }

    // How often the tap passes bytes on.
    static constexpr int PollMs = 1;

private:
    void poll();
    void openDevice();
    void finish();

    QString m_deviceLink;
    QString m_programLink;
    std::unique_ptr<norvane::test::DevicePty> m_programSide;
    int m_device = -1;
    bool m_programOpened = false;
    bool m_programClosed = false;
    bool m_done = false;
    QByteArray m_fromDevice;
    QByteArray m_fromProgram;
    QByteArray m_toProgram; // not yet taken by the program's side
    QByteArray m_toDevice;  // not yet taken by the simulator's side
    QTimer m_timer;
};
