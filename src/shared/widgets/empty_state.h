#pragma once
// The placeholder of an empty list: a line icon in a tinted disc, a title and a message,
// centred with 32 px around, taking only the height it needs.
//
//   new EmptyState(LineIcon::Box1, QStringLiteral("No products found"), QStringLiteral("Try adjusting your filters"));
#include <QWidget>

class QLabel;

class EmptyState : public QWidget {
  Q_OBJECT
 public:
  // `icon` is a code point of the line-icon font.
  EmptyState(char32_t icon, const QString& title, const QString& message, QWidget* parent = nullptr);

  [[nodiscard]] char32_t icon() const { return m_icon; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString message() const;

 private:
  char32_t m_icon;
  QLabel* m_title;
  QLabel* m_message;
};
