#pragma once

#include <QString>

// A pseudo-terminal pair: the test works the raw, non-blocking master; the
// program under test opens slavePath() as its serial device. The test holds
// the slave open too, so the master keeps working when the program closes it.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isOpen() const { return m_master >= 0 && m_slave >= 0; }
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
