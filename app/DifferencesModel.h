#pragma once

#include "session/history/History.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace norvane {

// Where one file of the list stands: against the current folder for a
// generation's differences, against its list of sums after a check, or
// refused for a restore.
enum class DifferenceState { Changed, Missing, New, Damaged, Partial, Unchanged };

struct DifferenceRow {
    // The name, and the size and time on each side (its state is not read).
    history::FileDifference file;
    DifferenceState state = DifferenceState::Unchanged;

    static DifferenceRow from(const history::FileDifference& difference);
};

// The files of the history dialog's lower list, one row each: its name,
// state, and size and time in the generation and in the working folder.
// Rows go by state (changed, missing, new, damaged, unchanged, .partial
// last), then by name, until a column's header sorts them otherwise.
class DifferencesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, State, GenerationSize, GenerationTime, FolderSize, FolderTime, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<DifferenceRow> rows);
    const DifferenceRow& row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // "zmieniony", "brakujący", "nowy", "uszkodzony", "niekompletny (.partial)", "bez zmian"
    static QString stateText(DifferenceState state);

private:
    QList<DifferenceRow> m_rows;
};

} // namespace norvane
