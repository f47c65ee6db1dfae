#pragma once
// The expenses or the income entries as a model: one row per entry of the state, in the
// state's order, with what a card shows already worked out. A new state with the same
// entries in the same order only tells the views that the rows changed; any other
// change resets the model. Rows let go (replaced, or with the model) are freed on a
// worker from kReleaseOnWorkerFrom on.
#include "core/theme/app_icons.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

// One card: the icon, the description, the line under it, the amount and, for an entry
// this device has not got onto the service yet or that it refused, a status line.
struct MoneyEntryRow {
  QString id;
  Glyph icon;
  QString title;
  QString subtitle;
  QString amount;
  QColor tone;     // the icon's and the amount's colour
  QString status;  // empty when the entry is on the service
  bool refused = false;
};

class MoneyEntryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    TitleRole,
    SubtitleRole,
    AmountRole,
    StatusRole,
    RefusedRole,
  };

  static constexpr qsizetype kReleaseOnWorkerFrom = 500;

  explicit MoneyEntryListModel(QObject* parent = nullptr);
  ~MoneyEntryListModel() override;

  void setRows(QList<MoneyEntryRow> rows);
  [[nodiscard]] const MoneyEntryRow& rowAt(int row) const { return m_rows.at(row); }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 private:
  QList<MoneyEntryRow> m_rows;
};
