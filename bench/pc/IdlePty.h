#pragma once

#include <QString>

namespace norvane::bench {

// A pseudo-terminal whose master side stays silent for as long as this
// object lives: a device that is joined but sends nothing.
class IdlePty {
public:
    IdlePty();
    ~IdlePty();
    IdlePty(const IdlePty&) = delete;
    IdlePty& operator=(const IdlePty&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    QString m_slavePath;
};

} // namespace norvane::bench
