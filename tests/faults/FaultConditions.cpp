/*
 * Makes writes fail on demand through resource limits, mounts and a filled disk. Each class
 * applies its fault in the constructor and records whether that worked; its destructor undoes only
 * what took effect. Constructors report no error, so callers check the state first. fillUp()
 * leaves its file for the caller to remove.
 */
#include "FaultConditions.h"

#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

namespace norvane::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying keeps the hard limit, so the destructor can raise the soft one again without
    // privilege.
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // Limit first, then handler: the reverse order would let an oversized write raise SIGXFSZ in
    // between.
    if (m_active)
        ::setrlimit(RLIMIT_FSIZE, &m_old);
    if (m_oldHandler != SIG_ERR)
        std::signal(SIGXFSZ, m_oldHandler);
}

ScratchFileSystem::ScratchFileSystem(const QString& folder, const QByteArray& size)
    : m_folder(QFile::encodeName(folder))
    , m_size("size=" + size)
{
    m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, m_size.constData()) == 0;
}

ScratchFileSystem::~ScratchFileSystem()
{
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

bool ScratchFileSystem::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
    return m_mounted && ::mount("tmpfs", m_folder.constData(), "tmpfs", flags, m_size.constData()) == 0;
}

BindMount::BindMount(const QString& source, const QString& target, bool readOnly)
    : m_target(QFile::encodeName(target))
{
    if (::mount(QFile::encodeName(source).constData(), m_target.constData(), nullptr, MS_BIND,
                nullptr)
        != 0)
        return;
    m_active = true;
    // Linux ignores MS_RDONLY on the initial bind, hence a second call.
    if (readOnly
        && ::mount(nullptr, m_target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
            != 0) {
        ::umount2(m_target.constData(), MNT_DETACH);
        m_active = false;
    }
}

BindMount::~BindMount()
{
    if (m_active)
        ::umount2(m_target.constData(), MNT_DETACH);
}

bool fillUp(const QString& folder)
{
    // Unbuffered, so a refusal shows in write() itself.
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // Bounded, so that a folder without a size limit cannot fill the disk.
    for (int i = 0; i < 64 * 1024; ++i) {
        // A partial block counts as full; 65536 blocks of 4096 bytes stop at 256 MiB.
        if (filler.write(block) != block.size())
            return true;
    }
    return false;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace norvane::test
