#pragma once
// Pictures a test saves for a person to look at (a screen, a rendered page) go to the one
// folder VARNOK_SHOT_DIR names, as `<name>.png`, and nowhere when it is unset: a run of
// the suite writes none. Widgets are saved through screen_harness.h.
//
//   testenv::saveShot(probe.render(0), QStringLiteral("receipt_thermal58"));
class QImage;
class QPixmap;
class QString;

namespace testenv {

// Whether pictures are wanted at all: a test that must prepare a picture (scroll, settle,
// render) asks first.
[[nodiscard]] bool shotsWanted();
void saveShot(const QImage& picture, const QString& name);
void saveShot(const QPixmap& picture, const QString& name);

}  // namespace testenv
