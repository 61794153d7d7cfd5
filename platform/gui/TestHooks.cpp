/*
 * Keeps one process-wide set of prepared answers, switches and records that stands in for a person
 * at the screen. Tests fill it through the outer functions, and the Internal ones read it as
 * windows and dialogs come up. Answers queue in order and each is used once, while the records
 * grow until Reset replaces the whole state.
 */
#include "platform/gui/TestHooks.h"

#include <QTimer>
#include <algorithm>
#include <deque>

#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

namespace {
struct ModalAnswer {
  std::function<bool(Window&)> accepts;  // empty: any modal
  std::function<void(Window&)> answer;
};

struct State {
  std::deque<ModalAnswer> modalAnswers;
  bool closeUnanswered = false;
  std::vector<String> modalTitles;
  std::deque<String> dialogAnswers;
  std::vector<TestHooks::DialogRequest> dialogRequests;
  bool recordDesktop = false;
  bool desktopCanOpen = true;
  std::vector<String> desktopOpens;
  std::optional<Qt::KeyboardModifiers> modifiers;
};

State& S() {
  static State state;
  return state;
}
}  // namespace

namespace TestHooks {

void AnswerNextModal(std::function<void(Window&)> answer) { S().modalAnswers.push_back({nullptr, std::move(answer)}); }

void AnswerNextModalIf(std::function<bool(Window&)> accepts, std::function<void(Window&)> answer) {
  S().modalAnswers.push_back({std::move(accepts), std::move(answer)});
}

void PressInNextModal(const String& button, int index) {
  AnswerNextModal([button, index](Window& window) {
    // A missing button leaves the modal open: its answer is already spent, so closing unanswered
    // modals does not apply.
    if (PushButton* b = window.Get<PushButton>(button, index).get()) b->click();
  });
}

int PendingModalAnswers() { return static_cast<int>(S().modalAnswers.size()); }
void SetCloseUnansweredModals(bool close) { S().closeUnanswered = close; }
std::vector<String> ModalTitles() { return S().modalTitles; }

void AnswerNextDialog(const String& path) { S().dialogAnswers.push_back(path); }
std::vector<DialogRequest> DialogRequests() { return S().dialogRequests; }

void RecordDesktopOpens(bool record, bool canOpen) {
  S().recordDesktop = record;
  S().desktopCanOpen = canOpen;
}
std::vector<String> DesktopOpens() { return S().desktopOpens; }

void SetModifiers(std::optional<Qt::KeyboardModifiers> modifiers) { S().modifiers = modifiers; }

void Reset() { S() = State(); }

namespace Internal {

void ModalShown(Window* window) {
  State& s = S();
  s.modalTitles.push_back(window->Title());
  // The oldest fitting entry wins, and those passed over stay queued. With a password-only entry
  // before an unconditional one, a message dialog takes the second.
  auto found = std::find_if(s.modalAnswers.begin(), s.modalAnswers.end(),
                            [window](const ModalAnswer& entry) { return !entry.accepts || entry.accepts(*window); });
  if (found != s.modalAnswers.end()) {
    auto answer = std::move(found->answer);
    s.modalAnswers.erase(found);
    // ShowModalWithin calls this before its event loop starts, so the zero timer delays the answer
    // until that loop runs.
    QTimer::singleShot(0, window, [window, answer = std::move(answer)] { EventGuard::Run([&] { answer(*window); }); });
  } else if (s.closeUnanswered) {
    // Event_CancelClose can still refuse this, and the modal then goes on waiting.
    QTimer::singleShot(0, window, [window] { window->Close(); });
  }
}

bool TakeDialogAnswer(const DialogRequest& request, String* path) {
  State& s = S();
  s.dialogRequests.push_back(request);
  if (s.dialogAnswers.empty()) {
    // False leaves the path untouched; otherwise the empty path counts as Cancel.
    if (!s.closeUnanswered) return false;
    *path = String();
    return true;
  }
  *path = s.dialogAnswers.front();
  s.dialogAnswers.pop_front();
  return true;
}

bool RecordDesktopOpen(const String& target) {
  if (!S().recordDesktop) return false;
  // Recorded whatever canOpen says.
  S().desktopOpens.push_back(target);
  return true;
}

bool DesktopCanOpen() { return S().desktopCanOpen; }

std::optional<Qt::KeyboardModifiers> Modifiers() { return S().modifiers; }

}  // namespace Internal
}  // namespace TestHooks
