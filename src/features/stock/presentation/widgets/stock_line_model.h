#pragma once
// Stock-in or stock-out lines as a model (newest first, as the state has them), and the
// painted card of one line. Built like the products list: roles from Qt::UserRole + 1.
// The model shares the state's list rather than copying it: a shop's stock-out lines are
// hundreds of thousands, and a copy of them on every change doubled their memory and held
// the window up.
#include "data/models/stock_in_entry.h"
#include "data/models/stock_line_reader.h"
#include "data/models/stock_out_entry.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include <variant>

enum class StockDirection { In, Out };

class StockLineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    DateTextRole,      // "05 Mar 2024, 02:07 PM"
    QuantityTextRole,  // "+5 kg" or "-5 kg"
    PriceTextRole,     // the buying price (in) or the unit price (out) as currency
  };

  explicit StockLineModel(StockDirection direction, QObject* parent = nullptr);

  void setLines(QList<stockline::Fields> lines) { show(std::move(lines)); }
  void setLines(QList<StockInEntry> lines) { show(std::move(lines)); }
  void setLines(QList<StockOutEntry> lines) { show(std::move(lines)); }
  [[nodiscard]] StockDirection direction() const { return m_direction; }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 private:
  using Lines = std::variant<QList<stockline::Fields>, QList<StockInEntry>, QList<StockOutEntry>>;
  void show(Lines lines);
  [[nodiscard]] static qsizetype sizeOf(const Lines& lines);
  [[nodiscard]] static const stockline::Fields& lineOf(const Lines& lines, qsizetype row);

  StockDirection m_direction;
  Lines m_lines;
};

class StockLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kTileHeight = 76;
  explicit StockLineDelegate(StockDirection direction, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  StockDirection m_direction;
};
