/*
 * Marks a button through a dynamic property that style sheets can select on; set it before the
 * button is first shown, as Qt does not re-evaluate such selectors by itself.
 */
#include "features/customers/presentation/widgets/green_button.h"

#include <QPushButton>

namespace customers {

void paintGreen(QPushButton* button) { button->setProperty("tone", QStringLiteral("success")); }

}  // namespace customers
