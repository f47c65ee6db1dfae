/*
 * Sets up a window, a navigator and a provider container whose services are the fixture's own
 * members. The constructor clears the stored preferences, wires the overrides, pushes a root page
 * and shows the window. Tests then write settings with store(), add pages with push() and look
 * widgets up with find(), which searches the whole window. The overrides keep `this`, so the
 * fixture must stay at one address while its container is in use.
 */
#pragma once
// What the printing screens' tests share: a fresh container whose printer access and
// file dialogs are scripted, settings over a cleared preference store, and a shown
// window with a navigator to push pages onto and open dialogs over.
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/services/printing_platform.h"
#include "core/services/secret_store.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/providers/settings_provider.h"
#include "support/screen_harness.h"

#include <QCoroTask>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace printingtest {

struct Fixture {
  explicit Fixture(QSize windowSize = QSize(900, 760)) {
    // Cleared before the container exists, so settings read through it cannot pick up what an
    // earlier test stored.
    prefs::open()->clear();
    api = std::make_unique<ApiService>(std::make_unique<MemorySecretStore>());
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        apiServiceProvider.overrideWith([this](state::Ref&) { return api.get(); }),
        printerAccessProvider.overrideWith([this](state::Ref&) -> PrinterAccess* { return &printers; }),
        fileDialogsProvider.overrideWith([this](state::Ref&) -> FileDialogs* { return &dialogs; })});
    window = std::make_unique<QWidget>();
    window->resize(windowSize);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Has no parent yet; adding it to the window's layout below makes the window its owner.
    nav = new AppNavigator;
    layout->addWidget(nav);
    root = new QWidget;
    root->setObjectName(QStringLiteral("rootPage"));
    async::start(dropResult(nav->push(root, slideRoute())), QStringLiteral("Root page"));
    window->show();
  }

  SettingsNotifier& settings() { return container->read(settingsProvider); }
  // Writes the fields that `changes` holds, one at a time, waiting for each; an empty field leaves
  // its setting alone.
  void store(AppSettings::Changes changes) {
    auto& s = settings();
    if (changes.directPrint) QCoro::waitFor(s.setDirectPrint(*changes.directPrint));
    if (changes.defaultPaperSize) QCoro::waitFor(s.setDefaultPaperSize(*changes.defaultPaperSize));
    if (changes.defaultPrinterName) QCoro::waitFor(s.setDefaultPrinterName(*changes.defaultPrinterName));
    if (changes.businessInfo) QCoro::waitFor(s.updateBusinessInfo(*changes.businessInfo));
  }

  // Pushes `page` and lets its entrance end.
  template <class Page>
  Page* push(Page* page) {
    async::start(dropResult(nav->push(page, slideRoute())), QStringLiteral("Test page"));
    // Ends the entrance at once, then runs pending events so the page has settled before the test
    // touches it.
    nav->finishTransition();
    QCoreApplication::processEvents();
    return page;
  }

  template <class W = QWidget>
  W* find(const QString& name) const {
    return testenv::find<W>(window.get(), name);
  }

  static QCoro::Task<void> dropResult(QCoro::Task<QVariant> task) { co_await std::move(task); }

  ScriptedPrinterAccess printers;
  ScriptedFileDialogs dialogs;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  AppNavigator* nav;
  QWidget* root;
};

}  // namespace printingtest
