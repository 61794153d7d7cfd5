#pragma once

#include <string>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "platform/gui/Window.h"

namespace testsupport {

// Answers every message dialog (core/DialogWindow.h) with its OK button and
// keeps the messages. A dialog nobody expected closes at once, so a test
// fails instead of hanging.
class MessageRecorder {
 public:
  MessageRecorder() {
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
  }
  ~MessageRecorder() { TestHooks::Reset(); }

  // Queues answers for the next count dialogs: OK, or the other button
  // (Cancel) when ok is false and the dialog shows one.
  void Expect(int count, bool ok = true) {
    for (int i = 0; i < count; ++i)
      TestHooks::AnswerNextModal([this, ok](Window& window) {
        if (auto label = window.Get<StaticText>("StaticText1")) messages_.push_back(label->Text().toStdString());
        auto other = window.Get<PushButton>("PushButton3", 0);
        if (!ok && other && other->Visible()) {
          other->click();
        } else if (auto button = window.Get<PushButton>("PushButton3", 1)) {
          button->click();
        }
      });
  }
  const std::vector<std::string>& messages() const { return messages_; }
  int unanswered() const { return TestHooks::PendingModalAnswers(); }

 private:
  std::vector<std::string> messages_;
};

}  // namespace testsupport
