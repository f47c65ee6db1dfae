#pragma once
// A small dialog that asks for one line of text ("New Category", "Edit Category"): a
// title, one focused field with its label, and Cancel / the confirming button. The
// confirming button (and Enter) closes it with the trimmed text unless that is empty, in
// which case the dialog stays open (unless the prompt allows an empty text, as an optional
// caption does). Closed any other way it gives no value. Without a field label the field
// stands alone under the title.
//
//   auto asked = showTextPrompt(this, TextPrompt{.title = "New Category",
//       .fieldLabel = "Category Name", .confirmText = "Add"});
//   const QVariant name = co_await std::move(asked);  // the prompt is not built inside co_await
//   if (name.isValid()) ...
#include <QCoroTask>
#include <QFrame>
#include <QString>
#include <QVariant>

class QLineEdit;

struct TextPrompt {
  QString title;
  QString fieldLabel;
  QString confirmText;
  QString initialText;
  bool capitalizeWords = false;  // "fresh milk" becomes "Fresh Milk" as it is typed
  QString hint;                  // the field's placeholder; the field label when empty
  bool allowEmpty = false;       // the confirming button also takes an empty text
};

class TextPromptDialog : public QFrame {
  Q_OBJECT
 public:
  explicit TextPromptDialog(const TextPrompt& prompt, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QLineEdit* field() const { return m_field; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void confirm();

  QLineEdit* m_field;
  bool m_allowEmpty;
};

QCoro::Task<QVariant> showTextPrompt(QWidget* over, TextPrompt prompt);
