#pragma once
// The dialog of the record forms: it fills a narrow window (below 600 px) with a top bar
// whose leading close button goes back, and is a bounded card elsewhere (at most 600 px
// wide below 1200, 800 from there, and 85 % of the window's height), sized to its content.
// It follows the window across the 600 px line while open.
//
//   QPushButton* save = ...;   // the caller's actions close the dialog with a value:
//   connect(save, &QPushButton::clicked, save, [save] { ResponsiveDialog::close(save, true); });
//   QVariant saved = co_await ResponsiveDialog::show(this, QStringLiteral("Add Product"), form, {cancel, save});
//
// A click outside and the close button close it with no value.
#include <QCoroTask>
#include <QList>
#include <QMargins>
#include <QVariant>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

class ResponsiveDialog : public QWidget {
  Q_OBJECT
 public:
  // `padding` replaces the content's default padding (16 all round when filling the
  // window; 24 left and right as a card).
  ResponsiveDialog(const QString& title, QWidget* content, QList<QWidget*> actions = {}, bool scrollable = true,
                   std::optional<QMargins> padding = std::nullopt, QWidget* parent = nullptr);

  using QWidget::show;
  // Shows the dialog over `context`'s window; completes with the value it closes with.
  static QCoro::Task<QVariant> show(QWidget* context, const QString& title, QWidget* content,
                                    QList<QWidget*> actions = {}, bool scrollable = true);
  // The same for a dialog built by hand (for a padding of its own, or one that a click
  // outside must not close).
  static QCoro::Task<QVariant> show(QWidget* context, ResponsiveDialog* dialog, bool barrierDismissible = true);
  // Closes the dialog `insideDialog` lies in.
  static bool close(const QWidget* insideDialog, QVariant result = {});
  using QWidget::close;

  [[nodiscard]] QString title() const;
  [[nodiscard]] bool fillsWindow() const { return m_fillsWindow; }
  // Its rectangle within a window of `area`; switches the layout to match.
  [[nodiscard]] QRect placement(const QRect& area);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setFillsWindow(bool fills);
  [[nodiscard]] int preferredHeight(int width) const;

  QWidget* m_content;
  std::optional<QMargins> m_padding;
  bool m_fillsWindow = false;
  QWidget* m_header;
  QHBoxLayout* m_headerLayout;
  QLabel* m_title;
  QToolButton* m_closeButton;
  QWidget* m_body;         // the content and its padding
  QVBoxLayout* m_bodyLayout;
  QWidget* m_bodyHolder;   // the scroll area, or the body itself
  QWidget* m_actions = nullptr;
  QWidget* m_bottomGap;
};
