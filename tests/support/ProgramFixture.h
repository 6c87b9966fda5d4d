#pragma once

#include "tests/support/DevicePty.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace norvane::test {

// What the window and fault tests share around their test functions: the
// application set up as the program's entry point sets it up; for each test
// function a working folder and a device on a pseudo-terminal of its own,
// nothing left at the settings file's place, and with Settings::Standard a
// settings file that names both (the working folder, COM1 on the device). A
// test class derives from it; one that prepares more in its own init() calls
// this init() first.
class ProgramFixture : public QObject {
    Q_OBJECT
public:
    enum class Settings { None, Standard };

protected:
    explicit ProgramFixture(Settings settings = Settings::None);

protected slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    // The test functions work with these directly, as with their own.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DevicePty> m_device;

private:
    Settings m_settings;
};

} // namespace norvane::test
