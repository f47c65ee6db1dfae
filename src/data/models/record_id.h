#pragma once
#include <QString>
#include <QUuid>

// A new id for a record made on this device: a version-4 UUID in its 36-character form.
[[nodiscard]] inline QString newRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
