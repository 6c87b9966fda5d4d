// How the main window carries out what the transfer engine asks: answers go to
// the serial port, lines to the two logs, steps to the progress bar.
#include "app/TForm1.h"

#include "app/PaintPacer.h"
#include "serial/VaComm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

namespace norvane {

void TForm1::VaComm1RxChar()
{
    m_enginePaints->Hold();
    const QByteArray bytes = VaComm1.ReadAvailable();
    Engine.ProcessReceived(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TForm1::Timer1Timer()
{
    Engine.Timer1Timer();
}

void TForm1::ConnectionLost()
{
    AddLogLine(LogId::Status, ConnectionLostText, true);
}

void TForm1::WriteByte(std::uint8_t byte)
{
    VaComm1.WriteByte(byte);
}

void TForm1::WriteString(const std::string& bytes)
{
    VaComm1.WriteString(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

LineLog* TForm1::Log(LogId log) const
{
    return log == LogId::Status ? lstStatus : lstDebug;
}

void TForm1::AddLogLine(LogId log, const std::string& line, bool selectLast)
{
    Log(log)->AddLine(QString::fromStdString(line), selectLast);
}

void TForm1::ClearLog(LogId log)
{
    Log(log)->clear();
}

int TForm1::ProgressPosition() const
{
    return pBar->value();
}

void TForm1::SetProgressPosition(int position)
{
    pBar->setValue(position);
}

void TForm1::SetProgressVisible(bool visible)
{
    pBar->setVisible(visible);
}

void TForm1::SetTimerArmed(bool armed)
{
    if (armed)
        Timer1->start();
    else
        Timer1->stop();
}

std::string TForm1::WorkingFolder() const
{
    return txtOutputDir->text().toStdString();
}

} // namespace norvane
