#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/DialogWindow.h"
#include "platform/String.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "platform/gui/Window.h"

namespace corefilestest {

using TempFolder = testsupport::TempFolder;

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Answers every message dialog with its OK button and keeps the messages.
class MessageRecorder {
 public:
  MessageRecorder() {
    TestHooks::Reset();
    // A dialog nobody expected closes at once, so a test fails instead of hanging.
    TestHooks::SetCloseUnansweredModals(true);
  }
  ~MessageRecorder() { TestHooks::Reset(); }

  // Queues answers for the next count dialogs.
  void Expect(int count) {
    for (int i = 0; i < count; ++i)
      TestHooks::AnswerNextModal([this](Window& window) {
        if (auto label = window.Get<StaticText>("StaticText1")) messages_.push_back(label->Text().toStdString());
        if (auto ok = window.Get<PushButton>("PushButton3", 1)) ok->click();
      });
  }
  const std::vector<std::string>& messages() const { return messages_; }
  int unanswered() const { return TestHooks::PendingModalAnswers(); }

 private:
  std::vector<std::string> messages_;
};

}  // namespace corefilestest
