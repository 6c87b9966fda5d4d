#pragma once

#include "RecordingHost.h"

#include "engine/TransferEngine.h"
#include "platform/FolderDataStore.h"
#include "tests/support/DeviceMessages.h"

#include <QList>
#include <QTemporaryDir>

namespace norvane::test {

// One receive event with these bytes.
void feed(TransferEngine& engine, const QByteArray& bytes);
// One receive event per piece; the pieces must add up to the message's length.
void feedPieces(TransferEngine& engine, const QByteArray& bytes, const QList<int>& pieces);

// An engine in one session direction, its recording host and a fresh working
// folder of real files.
class EngineFixture {
public:
    explicit EngineFixture(bool writeMode);

    // The working folder of the next session, as its start hands it over.
    void setFolder(const QString& folder);
    QString path(const QString& name) const;
    QByteArray fileBytes(const QString& name) const;
    bool fileExists(const QString& name) const;
    void putFile(const QString& name, const QByteArray& bytes) const;

    // One delivery, after which the line stays quiet: a wait for quiet the
    // engine asks for runs out.
    void send(const QByteArray& bytes);
    // The same for another engine on this fixture's host.
    void sendTo(TransferEngine& other, const QByteArray& bytes);
    // One delivery per piece, back to back, then quiet.
    void sendPieces(const QByteArray& bytes, const QList<int>& pieces);
    // One delivery with more bytes on their way: no wait for quiet runs out.
    void deliver(const QByteArray& bytes);
    // The line has stayed quiet: the wait for quiet runs out if one is armed.
    void quiet();
    void quietFor(TransferEngine& other);
    // An accepted wake-up block; what it caused is forgotten.
    void wakeUp();

    QTemporaryDir dir;
    RecordingHost host;
    FolderDataStore store;
    TransferEngine engine{host, store};
};

} // namespace norvane::test
