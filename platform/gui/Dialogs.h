#pragma once

#include <vector>

#include "platform/String.h"

// The open, save and select-folder dialogs. Each shows modally (a nested
// event loop runs meanwhile) and returns the chosen path, or "" when the
// user cancels. Tests answer them through TestHooks::AnswerNextDialog.
struct FileDialogOptions {
  String title{};
  String initialFolder{};  // "" : the folder used last in this run, else the home folder
  String suggestedName{};  // save dialog
  // Name filters as Qt writes them: "Text (*.txt *.asc)"; none: any file.
  std::vector<String> filters{};
  String actionCaption{};  // "" : the platform's
  String cancelCaption{};
};

namespace Dialogs {
String OpenFile(const FileDialogOptions& options = {});
String SaveFile(const FileDialogOptions& options = {});
String SelectFolder(const FileDialogOptions& options = {});
}  // namespace Dialogs
