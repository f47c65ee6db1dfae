#pragma once
// The POS search keystroke as the benches time it: "milk" typed and taken back again,
// `rounds` times, each key from its press to the grid's next paint, with a pause of
// `pauseMs` after each. Sorted, fastest first; a key the grid never repainted for is left
// out.
#include "bench/paint_seen.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QListView>
#include <QTest>

#include <algorithm>

inline QList<double> timePosKeystrokes(QLineEdit* search, QListView* grid, int rounds, int pauseMs) {
  QList<double> keys;
  if (!search || !grid) return keys;
  search->setFocus();
  PaintSeen painted(grid->viewport());
  const QString typed = QStringLiteral("milk");
  for (int round = 0; round < rounds; ++round) {
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < typed.size(); ++i) {
        painted.reset();
        QElapsedTimer t;
        t.start();
        if (pass == 0) {
          QTest::keyClick(search, typed.at(i).toLatin1());
        } else {
          QTest::keyClick(search, Qt::Key_Backspace);
        }
        if (painted.wait()) keys << double(t.nsecsElapsed()) / 1e6;
        QTest::qWait(pauseMs);
      }
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}
