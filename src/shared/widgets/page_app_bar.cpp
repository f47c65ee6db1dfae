/*
 * Lays out a fixed-height bar of back button, title and added actions, and has a click on the
 * button pop the page through its navigator.
 */
#include "shared/widgets/page_app_bar.h"

#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

PageAppBar::PageAppBar(const QString& title, QWidget* page) : QFrame(page) {
  setObjectName(QStringLiteral("pageAppBar"));
  setProperty("surface", true);
  setFixedHeight(56);
  m_layout = new QHBoxLayout(this);
  m_layout->setContentsMargins(ui::kGap, ui::kGapSmall, ui::kGapMedium, ui::kGapSmall);
  m_layout->setSpacing(ui::kGap);
  auto* back = ui::iconButton(AppIcons::line(LineIcon::ArrowLeft2), QStringLiteral("Back"),
                              QStringLiteral("backButton"), 22, this);
  m_layout->addWidget(back);
  m_title = ui::label(title, ui::Text::Title, ui::Tone::Normal, this);
  m_title->setObjectName(QStringLiteral("pageTitle"));
  // With its width hint ignored, a long title cannot force the bar wider; the stretch of 1 below
  // gives it the space the buttons leave.
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_layout->addWidget(m_title, 1);
  QPointer<QWidget> guarded(page);
  connect(back, &QToolButton::clicked, this, [guarded] {
    if (!guarded) return;
    if (auto* nav = AppNavigator::of(guarded)) nav->popPage(guarded);
  });
}

// Actions line up after the title in call order.
void PageAppBar::addAction(QWidget* action) { m_layout->addWidget(action); }
