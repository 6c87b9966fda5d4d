#include "session/history/FilePlacer.h"

#include "platform/HistoryError.h"
#include "session/history/SizeText.h"

#include <QDir>
#include <QFileInfo>

namespace norvane::history {

FilePlacer::FilePlacer(QList<File> files, bool synced, LinkCall link, CloneCall clone)
    : m_files(std::move(files))
    , m_synced(synced)
    , m_link(std::move(link))
    , m_clone(std::move(clone))
{
}

void FilePlacer::checkSpace() const
{
    qint64 needed = 0;
    for (qsizetype i = m_next; i < m_files.size(); ++i) {
        if (!m_linking || m_files[i].linkFrom.isEmpty())
            needed += m_files[i].size;
    }
    const QString folder = QFileInfo(m_files[m_next].to).path();
    const qint64 free = freeBytes(folder);
    if (free < needed)
        throw HistoryError(QStringLiteral("Za mało miejsca na kopię plików w %1: potrzeba %2, wolne %3")
                               .arg(QDir::toNativeSeparators(folder), sizeText(needed), sizeText(free)));
}

FilePlacer::Placed FilePlacer::placeNext()
{
    const File& file = m_files[m_next];
    Placed placed;
    QString reason;
    if (m_linking && !file.linkFrom.isEmpty()) {
        if (m_link(file.linkFrom, file.to, &reason)) {
            placed.way = Way::Linked;
            ++m_next;
            return placed;
        }
        m_linking = false;
    }
    if (m_cloning) {
        if (cloneFile(file.from, file.to, file.permissions, m_synced, m_clone)) {
            placed.way = Way::Cloned;
            m_unsynced = m_unsynced || !m_synced;
            ++m_next;
            return placed;
        }
        m_cloning = false;
    }
    if (!m_spaceChecked) {
        checkSpace();
        m_spaceChecked = true;
    }
    placed.sha256 = copyFile(file.from, file.to, file.permissions, m_synced);
    m_unsynced = m_unsynced || !m_synced;
    ++m_next;
    return placed;
}

} // namespace norvane::history
