#include "app/DifferencesModel.h"

#include "session/HistoryText.h"

#include <QHash>

#include <algorithm>

namespace norvane {

namespace {

using history::FileState;

DifferenceState stateOf(FileState state)
{
    switch (state) {
    case FileState::New:
        return DifferenceState::New;
    case FileState::Changed:
        return DifferenceState::Changed;
    case FileState::Missing:
        return DifferenceState::Missing;
    case FileState::Unchanged:
        break;
    }
    return DifferenceState::Unchanged;
}

// The order of the states in the list: what needs a look first, .partial
// files apart at the end.
int rank(DifferenceState state)
{
    switch (state) {
    case DifferenceState::Changed:
        return 0;
    case DifferenceState::Missing:
        return 1;
    case DifferenceState::New:
        return 2;
    case DifferenceState::Damaged:
        return 3;
    case DifferenceState::Unchanged:
        return 4;
    case DifferenceState::Partial:
        break;
    }
    return 5;
}

bool byStateThenName(const DifferenceRow& a, const DifferenceRow& b)
{
    const int left = rank(a.state);
    const int right = rank(b.state);
    return left != right ? left < right : a.file.name < b.file.name;
}

QString sizeCell(qint64 bytes)
{
    return bytes < 0 ? QString() : fileSizeText(bytes);
}

} // namespace

DifferenceRow DifferenceRow::from(const history::FileDifference& difference)
{
    return DifferenceRow{difference, stateOf(difference.state)};
}

QString DifferencesModel::stateText(DifferenceState state)
{
    switch (state) {
    case DifferenceState::Changed:
        return QStringLiteral("zmieniony");
    case DifferenceState::Missing:
        return QStringLiteral("brakujący");
    case DifferenceState::New:
        return QStringLiteral("nowy");
    case DifferenceState::Damaged:
        return QStringLiteral("uszkodzony");
    case DifferenceState::Partial:
        return QStringLiteral("niekompletny (.partial)");
    case DifferenceState::Unchanged:
        break;
    }
    return QStringLiteral("bez zmian");
}

void DifferencesModel::setRows(QList<DifferenceRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    std::stable_sort(m_rows.begin(), m_rows.end(), byStateThenName);
    endResetModel();
}

int DifferencesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DifferencesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DifferencesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DifferenceRow& row = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        const bool size = index.column() == GenerationSize || index.column() == FolderSize;
        return QVariant::fromValue(Qt::Alignment(size ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return row.file.name;
    case State:
        return stateText(row.state);
    case GenerationSize:
        return sizeCell(row.file.generationSize);
    case GenerationTime:
        return localTimeText(row.file.generationTime);
    case FolderSize:
        return sizeCell(row.file.folderSize);
    case FolderTime:
        return localTimeText(row.file.folderTime);
    default:
        return {};
    }
}

QVariant DifferencesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Plik");
    case State:
        return QStringLiteral("Stan");
    case GenerationSize:
        return QStringLiteral("Rozmiar w kopii");
    case GenerationTime:
        return QStringLiteral("Czas w kopii");
    case FolderSize:
        return QStringLiteral("Rozmiar w folderze");
    case FolderTime:
        return QStringLiteral("Czas w folderze");
    default:
        return {};
    }
}

void DifferencesModel::sort(int column, Qt::SortOrder order)
{
    const auto less = [column](const DifferenceRow& a, const DifferenceRow& b) {
        switch (column) {
        case Name:
            return a.file.name < b.file.name;
        case GenerationSize:
            return a.file.generationSize < b.file.generationSize;
        case GenerationTime:
            return a.file.generationTime < b.file.generationTime;
        case FolderSize:
            return a.file.folderSize < b.file.folderSize;
        case FolderTime:
            return a.file.folderTime < b.file.folderTime;
        default:
            return byStateThenName(a, b);
        }
    };
    emit layoutAboutToBeChanged();
    // The selection follows its files: a name is in the list once.
    const QModelIndexList before = persistentIndexList();
    QStringList names;
    for (const QModelIndex& index : before)
        names << m_rows.at(index.row()).file.name;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const DifferenceRow& a, const DifferenceRow& b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    QHash<QString, int> rowOf;
    for (int i = 0; i < m_rows.size(); ++i)
        rowOf.insert(m_rows.at(i).file.name, i);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i)
        after << index(rowOf.value(names.at(i)), before.at(i).column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

} // namespace norvane
