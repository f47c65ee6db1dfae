#include "features/reports/presentation/widgets/report_card_model.h"

#include "core/utils/async.h"

#include <utility>

namespace {

// Tens of thousands of cards hold some hundred thousand strings: they are freed on a
// worker, not on the event loop.
void releaseOnWorker(ReportCardList cards) {
  if (cards.size() < ReportCardModel::kReleaseOnWorkerFrom) return;
  async::start(async::compute([cards = std::move(cards)]() mutable { cards = {}; }),
               QStringLiteral("Report cards release"));
}

}  // namespace

ReportCardModel::ReportCardModel(QObject* parent) : QAbstractListModel(parent) {}

ReportCardModel::~ReportCardModel() { releaseOnWorker(std::exchange(m_cards, {})); }

void ReportCardModel::setCards(ReportCardList cards) {
  // The header row stays, so the header widget above the cards is never re-made.
  if (!m_cards.isEmpty()) {
    beginRemoveRows({}, 1, static_cast<int>(m_cards.size()));
    ReportCardList old = std::exchange(m_cards, {});
    endRemoveRows();
    releaseOnWorker(std::move(old));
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
