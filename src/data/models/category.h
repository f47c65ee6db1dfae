#pragma once
#include "core/utils/clock.h"
#include "data/models/record_id.h"

#include <QDateTime>
#include <QString>

// A product category. Products refer to it by id, so a rename keeps the id.
struct Category {
  QString id = newRecordId();
  QString name;
  QDateTime createdAt = clock_::now();

  [[nodiscard]] Category copyWith(QString newName) const {
    Category c = *this;
    c.name = std::move(newName);
    return c;
  }
};
