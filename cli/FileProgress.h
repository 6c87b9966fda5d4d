#pragma once

#include <QElapsedTimer>
#include <QString>

namespace norvane::cli {

// How far the file under way has got: its name, the bytes of its messages
// or chunks that crossed the line, its slots (one per message stored or chunk
// sent), and the rate since its header.
class FileProgress {
public:
    void begin(const QString& name, bool sending);
    void advance(qint64 length, int slotCount);
    void end() { m_active = false; }

    bool active() const { return m_active; }
    const QString& name() const { return m_name; }

    // "1A370B05.01: odebrano 13824 B, bloki: 27, 1880 B/s"
    QString text() const;

private:
    bool m_active = false;
    bool m_sending = false;
    QString m_name;
    qint64 m_bytes = 0;
    int m_slots = 0;
    QElapsedTimer m_clock;
};

} // namespace norvane::cli
