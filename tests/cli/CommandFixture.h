#pragma once

#include "NorvaneCommand.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// What the command-line session tests share around their test functions: a
// folder of the simulator's (its link, the files it saves and receives), a
// working folder, and the program's executable copied into a folder of its
// own below the first. A test class derives from it; one that prepares more
// in its own init() calls this init() first, and its own cleanup() calls
// this cleanup() last.
class CommandFixture : public QObject {
    Q_OBJECT

protected slots:
    void init();
    void cleanup();

protected:
    QString side(const QString &name) const { return m_side->filePath(name); }
    QString working() const { return m_working->path(); }

    // The test functions work with it directly, as with their own.
    std::unique_ptr<NorvaneCommand> m_cli;

private:
    std::unique_ptr<QTemporaryDir> m_side;
    std::unique_ptr<QTemporaryDir> m_working;
};
