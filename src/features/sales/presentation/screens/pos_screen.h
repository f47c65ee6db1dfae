#pragma once
// The selling screen: the active group's products as a searchable grid filtered by
// category, and the cart beside it (wider than 800) or in a sheet behind the cart icon
// of its bar (800 or narrower). Tapping a product in stock adds one unit; "Pay Now" and
// "Credit" go through CheckoutFlow.
//
// The search text and the chosen category live as long as the screen; the cart lives on
// in cartProvider.
#include "core/state/provider.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

class PosScreen : public QWidget {
  Q_OBJECT
 public:
  // Built at once, or over turns as the shell builds it (StagedBuild): the bar and the
  // cart panel's frame at once, the grid on the next turn, the panel's contents a part a
  // turn after, so that no turn of opening the screen holds the loop for a frame.
  enum class Build { AtOnce, OverTurns };

  explicit PosScreen(state::ProviderContainer& container, Build build = Build::AtOnce, QWidget* parent = nullptr);
  ~PosScreen() override;

  // Whether the cart stands beside the grid (the window is wider than 800).
  [[nodiscard]] bool isWide() const { return m_wide; }
  // Opens the cart sheet (the bar's cart icon in the narrow layout).
  void showCartSheet();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relayout(bool withGrid = true);

  state::ProviderContainer& m_container;
  QWidget* m_bar;             // narrow layout only
  QToolButton* m_cartButton;  // in the bar
  QLabel* m_badge;
  QWidget* m_grid = nullptr;  // built over turns, made on the turn after the tap
  QWidget* m_divider;
  QWidget* m_panel;  // the side panel of the wide layout
  state::ProviderSubscription m_cartSub;
  bool m_wide = false;
  bool m_panelFilled = false;  // built over turns, the panel is shown once it is whole
};
