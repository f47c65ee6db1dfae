/*
 * Derives a font from the application's own, changing only pixel size and weight.
 */
#include "features/shell/presentation/widgets/shell_style.h"

#include <QApplication>

namespace shell {

QFont sizedFont(int pixelSize, QFont::Weight weight) {
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

}  // namespace shell
