#pragma once
// The composer's attach menu: a bottom sheet of round entries, three to a row, each
// shown only when the user's role in the active group allows it. "Image" sends a
// picture; the others open a business screen as a page over the chat.
//
//   const auto entries = attachMenuEntries(permissions, group.isGroup);
//   const QVariant chosen = co_await showAttachMenu(this, entries);  // an Entry::Action
#include "data/models/business_group.h"

#include <QCoroTask>
#include <QList>
#include <QVariant>
#include <QWidget>

struct AttachMenuEntry {
  enum class Action { Image, History, Products, Sales, Stocks, Expenses, Customers, Reports };
  Action action;
  QString label;      // "Image", "History", ...
  QString pageTitle;  // the title of the page it opens; empty for "Image"
};

// The entries in their order, each where its condition holds: "Image" always, "History"
// in a group conversation, "Reports" for a user who may see reports or sell.
[[nodiscard]] QList<AttachMenuEntry> attachMenuEntries(const GroupPermissions& permissions, bool isGroup);

// The sheet's content: one entry per cell, named "attach<Label>" (attachImage, ...).
class AttachMenu : public QWidget {
  Q_OBJECT
 public:
  explicit AttachMenu(const QList<AttachMenuEntry>& entries, QWidget* parent = nullptr);
};

// Completes with the chosen entry's action (an int), or no value when the sheet closed.
[[nodiscard]] QCoro::Task<QVariant> showAttachMenu(QWidget* over, QList<AttachMenuEntry> entries);
