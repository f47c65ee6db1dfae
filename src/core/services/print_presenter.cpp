/*
 * Holds one process-wide presenter pointer, null until set; a later registration replaces it, and
 * nothing here deletes it.
 */
#include "core/services/print_presenter.h"

namespace {

PrintPresenter*& current() {
  static PrintPresenter* presenter = nullptr;
  return presenter;
}

}  // namespace

PrintPresenter* PrintPresenter::registered() { return current(); }

void PrintPresenter::setRegistered(PrintPresenter* presenter) { current() = presenter; }
