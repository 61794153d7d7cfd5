#pragma once

#include <array>
#include <vector>

#include "formats/ExampleFiles.h"
#include "formats/FormatRecord.h"
#include "formats/PatternToolOutput.h"
#include "platform/FolderItem.h"
#include "platform/InteractiveProcess.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Window.h"
#include "shell/AuthenticatedShell.h"

// The file-format manager. Its left half chooses the categories a scan looks
// for and lists the scanner's formats of those categories (fetched from the
// scanner through a privileged shell); its right half lists the formats the
// user taught the application, lets them be renamed and deleted, and learns a
// new one from ten or more example files through the pattern tool. Save keeps
// the formats chosen in both lists for the scans and closes the window.
//
// What it leaves behind lives in TallowmereFunctions: the category flags
// (changed by every category click), the chosen formats (written by Save
// only) and the custom formats with their file.
class TallowmereFormatsWindow : public Window {
 public:
  TallowmereFormatsWindow();
  ~TallowmereFormatsWindow() override;

  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();

  // Sets the window up and asks the scanner for its list; the opener then
  // shows it.
  void Constructor();

  // --- categories and the scanner's list ---
  // A new list request for the current category flags; the request in
  // flight, if any, is stopped first.
  void SetButtons();
  // The same request, and the custom-format list reloaded from its file.
  void GetFiles();
  bool ListBox4_CellBackgroundPaint(ListBox& list, Graphics& g, int row, int column);
  bool ListBox4_CellTextPaint(ListBox& list, Graphics& g, int row, int column, int x, int y);
  bool ListBox4_CellClick(ListBox& list, int row, int column, int x, int y);
  void EditField1_TextChange(TextField& field);
  void gAuthenticatedShell4_ReadyToStart(gAuthenticatedShell& shell);
  void gAuthenticatedShell4_GotLine(gAuthenticatedShell& shell, const String& line);
  // The shell could not go on and has stopped: the request brings no list.
  void gAuthenticatedShell4_GotError(gAuthenticatedShell& shell, const String& message);
  void Timer1_Action();
  bool _FileClose_Action();

  // --- the custom formats and Save ---
  bool ListBox1_KeyDown(ListBox& list, const String& key);
  void ListBox1_CellLostFocus(ListBox& list, int row, int column);
  // Takes the names shown in the list, saves what changed and reloads.
  void SaveData();
  void PushButton1_Action(PushButton& button);
  void Thread1_Run();

  // --- learning a format ---
  void Event_DropObject(const std::vector<String>& paths) override;
  bool _FileOpen_Action();
  bool ListBox3_KeyDown(ListBox& list, const String& key);
  void PushButton2_Action(PushButton& button);
  void Shell1_DataAvailable();
  void Shell1_Completed();
  // Offers one example file; a null or missing one only refreshes the panel.
  void AddFile(const FolderItem& f);
  void ReportStatus();
  void shellExecute();
  void shellDataProcess(const String& data);
  // The record of the format just learnt, or "" (and the user told) when
  // the tool found nothing to tell the files by.
  String getnewoutput();
  void addtodb();

  Ref<ListBox> ListBox1() const { return Get<ListBox>("ListBox1"); }
  Ref<ListBox> ListBox2() const { return Get<ListBox>("ListBox2"); }
  Ref<ListBox> ListBox3() const { return Get<ListBox>("ListBox3"); }
  Ref<ListBox> ListBox4() const { return Get<ListBox>("ListBox4"); }
  Ref<TextField> EditField1() const { return Get<TextField>("EditField1"); }
  Ref<StaticText> StaticText1() const { return Get<StaticText>("StaticText1"); }
  Ref<StaticText> StaticText2() const { return Get<StaticText>("StaticText2"); }
  Ref<ProgressBar> ProgressBar1() const { return Get<ProgressBar>("ProgressBar1"); }
  Ref<PushButton> PushButton1() const { return Get<PushButton>("PushButton1"); }
  Ref<PushButton> PushButton2() const { return Get<PushButton>("PushButton2"); }

  // The scanner's argument line still to be sent; empty once sent.
  String command;

  struct Example {
    FolderItem file;
    String head;  // its first bytes, for telling duplicates apart
  };
  std::vector<Example> FileDropped;
  // Why files of the current drop or File > Open were refused.
  std::array<bool, ExampleFiles::kRefusalKinds> cond{};
  FormatRecord::Identifiers identifiers;

  gAuthenticatedShell gAuthenticatedShell4;
  Timer Timer1;
  InteractiveProcess Shell1;
  Thread Thread1;

  // The current list request has brought its whole list (Save is allowed).
  bool ListComplete() const { return listComplete_; }
  // A run of the pattern tool is going on.
  bool Learning() const { return learning_; }

 protected:
  void Event_Close() override;

 private:
  void StartListRequest();
  void RefreshExamples();
  void HandleToolLine(const String& line);
  // Writes the custom formats after a change; asks first when the file on
  // disk could not be read, and keeps it when the user says no.
  bool StoreCustomFormats();

  bool scannerStarted_ = false;  // the start line went to this request's shell
  bool listComplete_ = false;
  bool learning_ = false;
  bool customFormatsAdded_ = false;   // a learnt format waits to be saved
  std::vector<FolderItem> runFiles_;  // what the running tool was given
  PatternToolOutput::LineCutter toolOutput_;
};
