/*
 * Gives each test function fresh folders and a fresh copy of the program.
 */
#include "CommandFixture.h"

#include <QDir>
#include <QTest>

void CommandFixture::init()
{
    m_side = std::make_unique<QTemporaryDir>();
    m_working = std::make_unique<QTemporaryDir>();
    QVERIFY(m_side->isValid() && m_working->isValid());
    QVERIFY(QDir(side(".")).mkdir("pc"));
    m_cli = std::make_unique<NorvaneCommand>(side("pc"));
    QVERIFY(m_cli->valid());
}

void CommandFixture::cleanup()
{
    // The process ends before the folders it uses are removed.
    m_cli.reset();
    m_working.reset();
    m_side.reset();
}
