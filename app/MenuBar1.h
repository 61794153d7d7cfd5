#pragma once

#include "platform/gui/Menu.h"

// The application's one menu bar, shared by the application and every window
// that shows a menu bar. Windows bind their own handlers to its items by
// name ("FileClose", "FileRescan", "FileOpen", "FileSave", "EditSelectAll").
class MenuBar1 : public MenuBar {
 public:
  // The one instance; built on the first request, never closed.
  static MenuBar1* Get();

 private:
  MenuBar1();
  void Constructor();
  void Untitled1();  // File
  void Untitled2();  // Edit
  void Untitled3();  // Help
};
