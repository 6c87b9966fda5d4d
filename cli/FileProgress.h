#pragma once

#include <QElapsedTimer>
#include <QString>

namespace norvane::cli {

// How far the file under way has got: its name, the bytes of its messages
// or chunks that crossed the line, its slots (one per message stored or chunk
// sent), and its rate over its own time from its first message to its last,
// once that has taken a second or more (a shorter file's rate says nothing).
class FileProgress {
public:
    void begin(const QString& name, bool sending);
    void advance(qint64 length, int slotCount);
    void end() { m_active = false; }

    bool active() const { return m_active; }
    const QString& name() const { return m_name; }

    // "1A370B05.01: odebrano z linii 13824 B, bloki: 27, 1880 B/s"
    QString text() const;

    static constexpr qint64 RateShownFromMs = 1000;

private:
    bool m_active = false;
    bool m_sending = false;
    QString m_name;
    qint64 m_bytes = 0;
    int m_slots = 0;
    // Started by the first message; the time of the last one on it.
    QElapsedTimer m_clock;
    qint64 m_lastMessageMs = 0;
};

} // namespace norvane::cli
