#pragma once
// The "+" button at the foot of a list screen: a 56 px rounded square in the primary
// colour (or, given a label, the wider button with the label beside the "+"), kept in its
// parent's bottom-right corner at `inset` from the edges, above the parent's other
// children and clear of snack bars. The theme styles it (QToolButton[variant="fab"]).
//
//   auto* add = new FloatingAddButton(QStringLiteral("Add Product"), this);
//   add->setObjectName(QStringLiteral("addProductFab"));
//   connect(add, &QToolButton::clicked, this, [this] { ... });
//
// It places itself whenever its parent is resized or it is shown; a screen that changes
// its label or visibility calls place() after.
#include <QString>
#include <QToolButton>

class FloatingAddButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kInset = 20;

  enum class Shape { Round, Labelled };

  // Round: `text` is the tool tip and the accessible name. Labelled: `text` is shown.
  FloatingAddButton(const QString& text, QWidget* parent, Shape shape = Shape::Round, int inset = kInset);

  // Moves it to its corner and above its siblings.
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int m_inset;
  bool m_labelled;
};
