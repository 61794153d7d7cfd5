#include "app/MenuBar1.h"

#include "core/LanguageStrings.h"

namespace L = gKestrelmoorLanguageStrings;

MenuBar1* MenuBar1::Get() {
  // Lives for the whole run, as the application and the windows hold it.
  static MenuBar1* instance = [] {
    auto* bar = new MenuBar1();
    bar->Constructor();
    return bar;
  }();
  return instance;
}

MenuBar1::MenuBar1() = default;

void MenuBar1::Constructor() {
  Untitled1();
  Untitled2();
  Untitled3();
}

void MenuBar1::Untitled1() {
  Append("FileMenu", L::kCaption_File());
  Menu* file = FindMenu("FileMenu");
  file->Append("FileOpen", L::kCaption_Open(), "Cmd+O");
  file->Append("FileSave", L::kCaption_Save(), "Cmd+S");
  file->Append("FileClose", L::kCaption_Close(), "Cmd+W");
  file->Append("FileRescan", L::kCaption_Rescan(), "Cmd+R");
  // Captioned for what the next choice does once start-up knows the switch.
  file->Append("FileWebCheck", "Web Check");
  file->Append("FileQuit", L::kCaption_Quit(), "Cmd+Q", true, MenuItem::Quit);
}

void MenuBar1::Untitled2() {
  Append("EditMenu", L::kCaption_Edit());
  Menu* edit = FindMenu("EditMenu");
  edit->Append("EditUndo", L::kCaption_Undo(), "Cmd+Z");
  edit->Append("UntitledMenu1", "-");
  edit->Append("EditCut", L::kCaption_Cut(), "Cmd+X");
  edit->Append("EditCopy", L::kCaption_Copy(), "Cmd+C");
  edit->Append("EditPaste", L::kCaption_Paste(), "Cmd+V");
  edit->Append("EditClear", L::kCaption_Clear());
  edit->Append("UntitledMenu0", "-");
  edit->Append("EditSelectAll", L::kCaption_SelectAll(), "Cmd+A");
}

void MenuBar1::Untitled3() {
  // The menu is "HelMenu": "HelpMenu" is the name of its first item.
  Append("HelMenu", L::kCaption_Help());
  Menu* help = FindMenu("HelMenu");
  help->Append("HelpMenu", L::kCaption_ShowHelp(), "Cmd+?");
  help->Append("AppleAbout", "", String(), true, MenuItem::ApplicationMenu);
  help->Append("UntitledMenu4", "-", String(), true, MenuItem::ApplicationMenu);
  help->Append("HelpVisitWebsite", L::kCaption_VisitWebsite());
  help->Append("UntitledMenu3", "-", String(), false, MenuItem::ApplicationMenu);
}
