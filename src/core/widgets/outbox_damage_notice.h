#pragma once
// Tells the user when the outbox was found damaged as it opened: the records waiting to
// be sent may be lost, and only the user can check them against the service. The shell
// opens the outbox once it is first shown (rather than at the first record, which may
// come much later) and says so in a snack bar; a damage found later while the shell is
// up is told at once. Each damage is told once.
class QWidget;
class RecordOutbox;

namespace outboxnotice {

// How long the bar stays: long enough to be read, and it names what to check.
inline constexpr int kShownForMs = 15000;

void watch(QWidget* shell, RecordOutbox* outbox);

}  // namespace outboxnotice
