#pragma once
// The page through which every report document reaches the user. On entry it runs the
// report's generator, saves the PDF in the report folder under Downloads, hands the file
// to the system's file opener and shows the outcome with the file's path and a button to
// open it again. Its Print action opens the print dialog for a freshly built copy.
//
//   co_await ReportPreviewScreen::open(this, container, generator,
//                                      groupName + "_" + QStringLiteral("Sales Report"), QStringLiteral("Sales Report"));
#include "core/state/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class PrinterAccess;
class QLabel;
class QStackedWidget;

class ReportPreviewScreen : public QWidget {
  Q_OBJECT
 public:
  // Gives the report's PDF; it may run more than once.
  using Generator = std::function<QCoro::Task<QByteArray>()>;

  static inline const QString kReportFolderName = QStringLiteral("Varnok Reports");

  ReportPreviewScreen(state::ProviderContainer& container, Generator generator, QString fileName, QString title,
                      QWidget* parent = nullptr);

  // Pushes the page with the slide route on `context`'s navigator; completes when the
  // page is closed.
  [[nodiscard]] static QCoro::Task<void> open(QWidget* context, state::ProviderContainer& container, Generator generator,
                                              QString fileName, QString title);

  // The saved file's name without extension: lower case, every run of characters other
  // than a to z and 0 to 9 made one "_", none at either end; "varnok_report" when empty.
  [[nodiscard]] static QString safePdfName(const QString& name);
  // The Downloads folder (the temporary folder where the platform names none) with the
  // report folder in it.
  [[nodiscard]] static QString reportFolder();

  [[nodiscard]] bool generating() const { return m_generating; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return m_errorText; }
  [[nodiscard]] const std::optional<QString>& savedPath() const { return m_savedPath; }
  [[nodiscard]] bool opened() const { return m_opened; }

 private:
  void render();
  [[nodiscard]] QCoro::Task<void> generate();
  [[nodiscard]] QCoro::Task<void> openAgain();

  state::ProviderContainer& m_container;
  PrinterAccess* m_printerAccess;  // Not owned.
  Generator m_generator;
  QString m_fileName;
  QString m_title;

  bool m_generating = true;
  std::optional<QString> m_errorText;
  std::optional<QString> m_savedPath;
  bool m_opened = false;

  QStackedWidget* m_body;
  QLabel* m_errorLabel;
  QLabel* m_statusLabel;
  QLabel* m_pathLabel;
};
