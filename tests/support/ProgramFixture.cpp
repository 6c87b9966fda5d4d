#include "tests/support/ProgramFixture.h"

#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace norvane::test {

namespace {

// Whatever a test left at the settings file's place: a file, a link, a FIFO
// or a folder.
void clearSettingsPlace()
{
    QFile::remove(settingsPath());
    QDir(settingsPath()).removeRecursively();
}

} // namespace

ProgramFixture::ProgramFixture(Settings settings)
    : m_settings(settings)
{
}

void ProgramFixture::initTestCase()
{
    setUpApplicationAsProgram();
}

void ProgramFixture::init()
{
    clearSettingsPlace();
    m_folder = std::make_unique<QTemporaryDir>();
    m_device = std::make_unique<DevicePty>();
    QVERIFY(m_folder->isValid());
    QVERIFY(m_device->isValid());
    if (m_settings == Settings::Standard)
        writeSettings(standardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}));
}

void ProgramFixture::cleanup()
{
    m_device.reset();
    m_folder.reset();
    clearSettingsPlace();
}

} // namespace norvane::test
