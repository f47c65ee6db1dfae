#include "core/widgets/update_checker.h"

#include <QVBoxLayout>

UpdateChecker::UpdateChecker(state::ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(container), m_child(child) {
  setObjectName(QStringLiteral("updateChecker"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (m_child) layout->addWidget(m_child);
}
