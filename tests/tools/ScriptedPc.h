#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

// A tiny stand-in for the PC on the master side of a pty: it recognises the
// device's messages by the count of bytes held after each read, as the PC
// does. A count that completes a whole message is acted on at once; one that
// could also be the first piece of a longer message waits for the line to
// stay quiet for the settle time, and so does an accumulation no message can
// match any more, which is then dropped as line noise. It keeps its own small
// notes of what happened, and stops when the far end goes away. Read mode
// stores received files in its folder; write mode serves them.
class ScriptedPc : public QObject {
    Q_OBJECT
public:
    enum class Mode { Read, Write };

    ScriptedPc(int masterFd, Mode mode, QString folder, QObject *parent = nullptr);

    // Read mode: the response time-out's tick and how many NAKs it sends
    // before it gives up with EOT.
    void setTick(int milliseconds) { m_timer.setInterval(milliseconds); }
    void setGiveUpAfter(int naks) { m_giveUpAfter = naks; }
    // Read mode, by the count of messages taken in state 2 over the session
    // (from 1): act as if the time-out had fired just before the message was
    // taken, losing it (NAK only), or just before it was read (NAK, then the
    // message is stored and answered with ACK).
    void loseMessage(int n) { m_lose.insert(n); }
    void nakBeforeMessage(int n) { m_nakBefore.insert(n); }
    // Write mode: answer file headers with a wrong check byte.
    void corruptHeaderReplies() { m_corruptReply = true; }
    // 0: act on every count a message could have at once, as a PC that never
    // waits for quiet does.
    void setSettle(int milliseconds) { m_settle.setInterval(milliseconds); }

    bool ended() const { return m_ended; }
    int naksSent() const { return m_naks; }
    // Accumulations dropped as line noise.
    int noiseDrops() const { return m_noiseDrops; }

    // Longer than the pause a USB adapter leaves inside a message.
    static constexpr int DefaultSettleMs = 50;

private:
    enum class Held { Keep, Act, Settle, Noise };
    Held held() const;
    void consider(bool quiet);
    void onReadable();
    // What both directions do alike: the wake-up block in state 0 and a single
    // byte in state 1. False when the count held is none of these.
    bool wakeUpOrEnd();
    void readStep();
    void writeStep();
    void onTick();
    void store();
    void header(int at);
    void send(const QByteArray &bytes);

    int m_fd;
    Mode m_mode;
    QString m_folder;
    QSocketNotifier m_notifier;
    QTimer m_timer;
    QTimer m_settle;
    int m_giveUpAfter = 10;
    QSet<int> m_lose;
    QSet<int> m_nakBefore;
    bool m_corruptReply = false;

    QByteArray m_held;
    int m_expected = -1;
    int m_state = 0;
    bool m_ended = false;
    int m_naks = 0;
    int m_noiseDrops = 0;
    int m_retries = 0;
    int m_taken = 0;
    QString m_file;
    qint64 m_slot = 0;
    QByteArray m_content;
    qint64 m_chunk = 0;
};
