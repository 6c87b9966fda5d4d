#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <sys/resource.h>

namespace norvane::test {

// While it lives, no file this process writes can grow beyond `bytes`: a
// write past the limit fails with EFBIG (SIGXFSZ is ignored meanwhile rather
// than ending the process). Works for every user, root included.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_ERR;
    bool m_active = false;
};

// A tmpfs of the given size mounted on an existing folder while it lives.
// Mounting needs a privilege that tests often lack: isMounted() says whether it
// worked, and a test skips when it did not.
class ScratchFileSystem {
public:
    ScratchFileSystem(const QString& folder, const QByteArray& size);
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    bool isMounted() const { return m_mounted; }
    // Nothing can be created, written or removed in it, not even by root.
    bool setReadOnly(bool readOnly);

private:
    QByteArray m_folder;
    QByteArray m_size;
    bool m_mounted = false;
};

// Binds source (a file or a folder) over target, an existing entry of the
// same kind, while it lives. Read-only, the bound entry can be neither
// written nor replaced (a rename over it fails), not even by root; a
// read-only folder takes no new file. Bound over itself, a file or a folder
// turns read-only where it is. A file bound into a read-only folder stays as
// writable as its source.
class BindMount {
public:
    BindMount(const QString& source, const QString& target, bool readOnly);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool isActive() const { return m_active; }

private:
    QByteArray m_target;
    bool m_active = false;
};

// Writes a filler file into folder until its file system refuses more; true
// when it did refuse (a file system without a size limit would not).
bool fillUp(const QString& folder);

bool runningAsRoot();

} // namespace norvane::test
