#pragma once

#include <Qt>
#include <functional>
#include <optional>
#include <vector>

#include "platform/String.h"

class Window;

// Lets tests answer everything that would wait for a person: modal windows
// (the message dialog, the password dialog, ...), the open, save and
// select-folder dialogs, and the desktop's "open with the default
// application". Production code never calls the answering side.
namespace TestHooks {

// Modal windows. Each modal that opens takes the first queued answer meant
// for it, which runs from the modal's own event loop once the window shows;
// it typically presses a button or types into a field.
void AnswerNextModal(std::function<void(Window&)> answer);
// An answer only for a modal that `accepts` (by class, title, contents), so
// another modal opening first (a password dialog, say) does not take it.
void AnswerNextModalIf(std::function<bool(Window&)> accepts, std::function<void(Window&)> answer);
// An answer only for a modal of class W.
template <class W>
void AnswerNextModalOf(std::function<void(W&)> answer) {
  AnswerNextModalIf([](Window& window) { return dynamic_cast<W*>(&window) != nullptr; },
                    [answer = std::move(answer)](Window& window) { answer(dynamic_cast<W&>(window)); });
}
// Presses the named push button (member index for a control array).
void PressInNextModal(const String& button, int index = -1);
int PendingModalAnswers();
// A modal that finds no answer queued is closed at once instead of waiting
// (so a test that forgot one fails instead of hanging).
void SetCloseUnansweredModals(bool close);
// Titles of the modal windows shown since the last Reset, in order.
std::vector<String> ModalTitles();

// File dialogs.
enum class DialogKind { OpenFile, SaveFile, SelectFolder };
struct DialogRequest {
  DialogKind kind;
  String title;
  String initialFolder;
  String suggestedName;
  std::vector<String> filters;
  String actionCaption;
  String cancelCaption;
};
// The next file dialog returns this path at once; "" answers Cancel.
void AnswerNextDialog(const String& path);
std::vector<DialogRequest> DialogRequests();

// The desktop: record URLs and files instead of opening them; canOpen false
// answers as a desktop without a file manager or browser would.
void RecordDesktopOpens(bool record, bool canOpen = true);
std::vector<String> DesktopOpens();

// The keyboard's modifier state as Keyboard reports it; nullopt: the real one.
void SetModifiers(std::optional<Qt::KeyboardModifiers> modifiers);

// Back to no answers, no records, real keyboard and desktop.
void Reset();

namespace Internal {
void ModalShown(Window* window);
bool TakeDialogAnswer(const DialogRequest& request, String* path);
bool RecordDesktopOpen(const String& target);
bool DesktopCanOpen();
std::optional<Qt::KeyboardModifiers> Modifiers();
}  // namespace Internal

}  // namespace TestHooks
