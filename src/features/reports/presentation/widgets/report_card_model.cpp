#include "features/reports/presentation/widgets/report_card_model.h"

ReportCardModel::ReportCardModel(QObject* parent) : QAbstractListModel(parent) {}

void ReportCardModel::setCards(ReportCardList cards) {
  // The header row stays, so the header widget above the cards is never re-made.
  if (!m_cards.isEmpty()) {
    beginRemoveRows({}, 1, static_cast<int>(m_cards.size()));
    m_cards.clear();
    endRemoveRows();
  }
  if (cards.isEmpty()) return;
  beginInsertRows({}, 1, static_cast<int>(cards.size()));
  m_cards = std::move(cards);
  endInsertRows();
}

int ReportCardModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_cards.size()) + 1;
}

QVariant ReportCardModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || isHeader(index)) return {};
  const ReportCard& card = cardAt(index.row());
  switch (role) {
    case Qt::DisplayRole: return card.title;
    case KindRole: return static_cast<int>(card.kind);
    case TrailingRole: return card.trailing;
    case CaptionRole: return card.trailingCaption;
    case SubtitleRole: return card.subtitle;
    default: return {};
  }
}
