/*
 * Opens both ends of a pseudo-terminal and closes those that opened, slave first; a failed end
 * stays at -1, which makes isOpen() false.
 */
#include "PtyPair.h"

#include "tests/support/PtyPairOpening.h"

#include <fcntl.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    const norvane::test::PtyMasterSide side = norvane::test::OpenPtyMaster();
    m_master = side.master;
    if (m_master < 0)
        return;
    m_slavePath = side.slavePath;
    m_slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
}

PtyPair::~PtyPair()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}
