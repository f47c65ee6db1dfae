#pragma once
// What the screens lend the layers below them, registered once at start-up before any
// provider is read: the print dialog (PrintPresenter, core/services/print_presenter.h) and
// the system's file dialogs (FileDialogs::registered(), platform/file_dialogs.h). main()
// calls it; a test that links the screens gets it from VARNOK_TEST_MAIN.
void registerScreenServices();
