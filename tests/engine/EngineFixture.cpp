/*
 * Drives a TransferEngine with byte arrays in place of a real port and plays the timer that ends a
 * wait for quiet. Deliveries all go through feed; the send variants then run out the wait the
 * engine has left armed in the recording host. No real time passes, so quiet on the line is an
 * explicit step of a test.
 */
#include "EngineFixture.h"

#include <QFile>
#include <QFileInfo>

#include <string_view>

namespace norvane::test {

void feed(TransferEngine& engine, const QByteArray& bytes)
{
    engine.processReceived(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void feedPieces(TransferEngine& engine, const QByteArray& bytes, const QList<int>& pieces)
{
    qsizetype at = 0;
    for (int piece : pieces) {
        feed(engine, bytes.mid(at, piece));
        at += piece;
    }
    // mid clips a piece that reaches past the end, so this sum is what shows a misfit: 3 and 6 for
    // 8 bytes deliver all 8 but leave at on 9.
    if (at != bytes.size())
        qFatal("pieces add up to %lld of %lld bytes", static_cast<long long>(at),
               static_cast<long long>(bytes.size()));
}

EngineFixture::EngineFixture(bool writeMode)
{
    if (!dir.isValid())
        qFatal("no temporary working folder");
    setFolder(dir.path());
    engine.setWriteMode(writeMode);
}

void EngineFixture::setFolder(const QString& folder)
{
    store.setFolder(folder.toStdString());
}

QString EngineFixture::path(const QString& name) const
{
    return dir.filePath(name);
}

// A file that cannot be opened reads like an empty one; fileExists tells the two apart.
QByteArray EngineFixture::fileBytes(const QString& name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool EngineFixture::fileExists(const QString& name) const
{
    return QFileInfo(path(name)).isFile();
}

void EngineFixture::putFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

void EngineFixture::send(const QByteArray& bytes)
{
    deliver(bytes);
    quiet();
}

void EngineFixture::sendPieces(const QByteArray& bytes, const QList<int>& pieces)
{
    feedPieces(engine, bytes, pieces);
    quiet();
}

void EngineFixture::deliver(const QByteArray& bytes)
{
    feed(engine, bytes);
}

void EngineFixture::sendTo(TransferEngine& other, const QByteArray& bytes)
{
    feed(other, bytes);
    quietFor(other);
}

void EngineFixture::quiet()
{
    quietFor(engine);
}

void EngineFixture::quietFor(TransferEngine& other)
{
    if (!host.waitsForQuiet())
        return;
    // The wait has run out, as a one-shot timer does.
    host.quietWait = QuietWait::None;
    // The wait is cleared before this call, so one the engine asks for during it stays armed.
    other.quietElapsed();
}

void EngineFixture::wakeUp()
{
    // The qualified name reaches the free function that builds the block; the plain name would
    // find this member.
    send(norvane::test::wakeUp());
    host.forget();
}

} // namespace norvane::test
