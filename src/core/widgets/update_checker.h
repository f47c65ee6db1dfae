#pragma once
// The update checker around the sign-in gate. It shows its child unchanged; the check
// for a newer release after the first frame joins it later.
#include "core/state/provider.h"

#include <QWidget>

class UpdateChecker : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of `child`.
  UpdateChecker(state::ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* child() const { return m_child; }

 private:
  state::ProviderContainer& m_container;  // Not owned; outlives the window.
  QWidget* m_child;
};
