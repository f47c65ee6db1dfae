#include "features/customers/presentation/widgets/green_button.h"

#include "core/theme/app_colors.h"

#include <QPushButton>

namespace customers {

void paintGreen(QPushButton* button) {
  QColor hover = AppColors::green.lighter(110);
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: %2; border: none; }"
                     "QPushButton:hover { background: %3; }"
                     "QPushButton:disabled { background: %4; }")
          .arg(AppColors::white.name(), AppColors::green.name(), hover.name(), AppColors::green.lighter(140).name()));
}

}  // namespace customers
