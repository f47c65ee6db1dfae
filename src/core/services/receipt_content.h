#pragma once
// What both receipt layouts print of a sale, worked out once: the texts of the heading,
// the details and the lines, and the amounts of the totals block. Internal to the
// printing service.
#include "data/models/app_settings.h"
#include "data/models/sale.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace receiptcontent {

struct Line {
  QString product;
  QString quantity;
  QString unitPrice;
  QString amount;
};

struct Content {
  QString heading;       // the group name, or the business name
  QString businessName;
  QString address;       // empty when hidden or blank
  QString phone;         // "Tel: ..." or empty when hidden or blank
  QString receiptNo;
  QString customer;      // the buyer, or "Walk-in Customer"
  QString payment;       // "Cash" or "Credit"
  QString date;
  QString footer;
  QList<Line> lines;
  bool hasTax = false;
  QString taxPercent;    // "16"
  QString taxAmount;
  QString total;
  QString amountPaid;
  bool owes = false;     // a balance above 0 is due
  QString balance;
};

[[nodiscard]] Content of(const std::optional<QString>& groupName, const Sale& sale, const AppSettings& settings);

// The receipts' colours.
inline const QColor kBand = QColor::fromRgbF(0.05f, 0.31f, 0.43f);
inline const QColor kDeepBand = QColor::fromRgbF(0.03f, 0.20f, 0.28f);
inline const QColor kPaleBlue = QColor::fromRgbF(0.88f, 0.96f, 0.98f);
inline const QColor kStripe = QColor::fromRgbF(0.96f, 0.97f, 0.99f);
inline const QColor kGreyText = QColor::fromRgbF(0.4f, 0.4f, 0.4f);
inline const QColor kRuleGrey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
inline const QColor kRed = QColor::fromRgbF(0.78f, 0.10f, 0.10f);
inline const QColor kGreen = QColor::fromRgbF(0.08f, 0.50f, 0.08f);

// White at an opacity, for the texts on the band.
[[nodiscard]] inline QColor white(double opacity = 1) {
  QColor c(Qt::white);
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

}  // namespace receiptcontent
