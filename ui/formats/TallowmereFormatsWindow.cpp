// The manager's window, its life cycle, the category cells and the scanner's
// list of formats. The custom-format list and Save are in
// FormatsWindowCustomList.cpp, learning in FormatsWindowLearning.cpp.
#include "ui/formats/TallowmereFormatsWindow.h"

#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/PictureRoutines.h"
#include "core/TextLookup.h"
#include "core/Pictures.h"
#include "formats/CategoryFlags.h"
#include "formats/CustomFormatNames.h"
#include "formats/FormatListExchange.h"
#include "salvage/CustomFormatFile.h"

namespace L = gKestrelmoorLanguageStrings;
using TallowmereFunctions::gPrefs_SalvageFilter;

namespace {

// Passed to each KillYourself call here: before a new request, when a list has arrived and when
// the window closes.
const String kShellName = "Formats Shell";

// The design comes in by value, so the font set here overrides whatever the caller's literal held
// and touches no other control.
ControlDesign Small(ControlDesign row) {
  row.fontName = "SmallSystem";
  row.fontSize = 10;
  return row;
}

}  // namespace

// Minimum and maximum equal the size, which fixes the window at 790 by 588. Controls can therefore
// give absolute positions: the right-hand group box starts at 530 and is 255 wide, so it ends at
// 785, 5 short of the edge.
WindowDesign TallowmereFormatsWindow::Design() {
  return {.title = L::kCaption_FileTypesToInclude(),
          .width = 790,
          .height = 588,
          .minWidth = 790,
          .minHeight = 588,
          .maxWidth = 790,
          .maxHeight = 588,
          .resizable = false,
          .frame = Frame::Document,
          .placement = Placement::OverParent,
          .closeBox = true,
          .minimizeBox = true,
          .zoomBox = false,
          .acceptFileDrop = true};
}

// The names are keys: the Bind calls look controls up by them, so a rename has to be made in both
// places. Children use the window's coordinates, not their parent's: ListBox1 sits at 540 inside a
// group box that starts at 530. ListBox4 gives five columns of 100 to its width of 500, so a
// further category needs new widths too.
std::vector<ControlDesign> TallowmereFormatsWindow::Controls() {
  return {
      Small({.name = "GroupBox2",
             .kind = ControlKind::GroupBox,
             .left = 5,
             .top = 5,
             .width = 520,
             .height = 515,
             .bold = true,
             .caption = L::kCaption_SupportFileFormats()}),
      Small({.name = "ListBox2",
             .kind = ControlKind::ListBox,
             .left = 15,
             .top = 30,
             .width = 500,
             .height = 250,
             .parent = "GroupBox2",
             .multipleSelection = true}),
      Small({.name = "EditField1",
             .kind = ControlKind::TextField,
             .left = 15,
             .top = 290,
             .width = 500,
             .height = 25,
             .parent = "GroupBox2",
             .caption = L::kCaption_TypeSearchHere()}),
      Small({.name = "StaticText4",
             .kind = ControlKind::StaticText,
             .left = 15,
             .top = 320,
             .width = 500,
             .height = 80,
             .parent = "GroupBox2",
             .multiline = true,
             .caption = L::kText_SalvageSelectFileFormats()}),
      Small({.name = "ListBox4",
             .kind = ControlKind::ListBox,
             .left = 15,
             .top = 410,
             .width = 500,
             .height = 100,
             .parent = "GroupBox2",
             .helpTag = L::kText_DescriptionSalvageFilter(),
             .columnCount = CategoryFlags::kCount,
             .columnWidths = "100,100,100,100,100",
             .rowHeight = 100,
             .scrollVertical = false,
             .scrollHorizontal = false,
             .focusRing = false}),
      Small({.name = "GroupBox1",
             .kind = ControlKind::GroupBox,
             .left = 530,
             .top = 5,
             .width = 255,
             .height = 515,
             .bold = true,
             .caption = "Custom File Types"}),
      Small({.name = "ListBox1",
             .kind = ControlKind::ListBox,
             .left = 540,
             .top = 30,
             .width = 235,
             .height = 170,
             .parent = "GroupBox1",
             .columnCount = 2,
             .columnWidths = ",15%"}),
      Small({.name = "StaticText3",
             .kind = ControlKind::StaticText,
             .left = 540,
             .top = 215,
             .width = 235,
             .height = 65,
             .parent = "GroupBox1",
             .multiline = true,
             .caption = L::kText_AddFilesToCreateTypeEntry()}),
      Small({.name = "ListBox3",
             .kind = ControlKind::ListBox,
             .left = 540,
             .top = 290,
             .width = 235,
             .height = 110,
             .parent = "GroupBox1",
             .dragRows = true}),
      Small({.name = "StaticText1",
             .kind = ControlKind::StaticText,
             .left = 540,
             .top = 405,
             .width = 235,
             .height = 20,
             .parent = "GroupBox1",
             .align = Align::Center,
             .caption = L::kCaption_PreparingToProcess88Items()}),
      Small({.name = "StaticText2",
             .kind = ControlKind::StaticText,
             .left = 540,
             .top = 420,
             .width = 235,
             .height = 20,
             .parent = "GroupBox1",
             .align = Align::Center,
             .caption = L::kText_Need10MoreFiles()}),
      Small({.name = "ProgressBar1",
             .kind = ControlKind::ProgressBar,
             .left = 540,
             .top = 445,
             .width = 235,
             .height = 20,
             .parent = "GroupBox1",
             .maximum = 10,
             .progress = 0}),
      Small({.name = "PushButton2",
             .kind = ControlKind::PushButton,
             .left = 540,
             .top = 475,
             .width = 235,
             .height = 30,
             .parent = "GroupBox1",
             .enabled = false,
             .caption = L::kCaption_ProcessFiles()}),
      // Save stays off until the scanner's list is complete: saved without it,
      // the choice would hold no scanner format at all.
      Small({.name = "PushButton1",
             .kind = ControlKind::PushButton,
             .left = 280,
             .top = 538,
             .width = 220,
             .height = 30,
             .enabled = false,
             .caption = L::kCaption_Save(),
             .isDefault = true}),
  };
}

// Only wires things up. No list is filled and no shell started until Constructor runs, by which
// time every handler is in place.
TallowmereFormatsWindow::TallowmereFormatsWindow() : Window(Design(), Controls()), Thread1([this] { Thread1_Run(); }) {
  Bind("ListBox4", &ListBox::CellBackgroundPaint, &TallowmereFormatsWindow::ListBox4_CellBackgroundPaint);
  Bind("ListBox4", &ListBox::CellTextPaint, &TallowmereFormatsWindow::ListBox4_CellTextPaint);
  Bind("ListBox4", &ListBox::CellClick, &TallowmereFormatsWindow::ListBox4_CellClick);
  Bind("EditField1", &TextField::TextChange, &TallowmereFormatsWindow::EditField1_TextChange);
  Bind("ListBox1", &ListBox::KeyDown, &TallowmereFormatsWindow::ListBox1_KeyDown);
  Bind("ListBox1", &ListBox::CellLostFocus, &TallowmereFormatsWindow::ListBox1_CellLostFocus);
  Bind("ListBox3", &ListBox::KeyDown, &TallowmereFormatsWindow::ListBox3_KeyDown);
  Bind("PushButton1", &PushButton::Action, &TallowmereFormatsWindow::PushButton1_Action);
  Bind("PushButton2", &PushButton::Action, &TallowmereFormatsWindow::PushButton2_Action);
  AddMenuHandler("FileOpen", &TallowmereFormatsWindow::_FileOpen_Action);
  AddMenuHandler("FileClose", &TallowmereFormatsWindow::_FileClose_Action);
  if (AppBase* app = App()) SetMenuBar(app->GetMenuBar());

  // The window decides when this shell ends, through its own KillYourself calls.
  gAuthenticatedShell4.KillWhenDone = false;
  gAuthenticatedShell4.SetWindow(this);
  gAuthenticatedShell4.Task =
      TextLookup::Localized("TallowmereFormatsWindow", "kCaption_FormatListTask", String("The list of formats"));
  // These handlers hold a bare pointer to the window, which is why the destructor has to empty
  // them.
  gAuthenticatedShell4.ReadyToStart = [this](gAuthenticatedShell& shell) { gAuthenticatedShell4_ReadyToStart(shell); };
  gAuthenticatedShell4.GotLine = [this](gAuthenticatedShell& shell, const String& line) {
    gAuthenticatedShell4_GotLine(shell, line);
  };
  gAuthenticatedShell4.GotError = [this](gAuthenticatedShell& shell, const String& message) {
    gAuthenticatedShell4_GotError(shell, message);
  };
  // Stays off until the end of the scanner's list arms it for one shot. Timer1_Action then kills
  // the shell after the line handler has returned, not from within that shell's own callback.
  Timer1.SetPeriod(50);
  Timer1.SetMode(Timer::kModeOff);
  Timer1.SetAction([this] { Timer1_Action(); });
  OwnTimer(Timer1);
  Shell1.OnDataAvailable([this] { Shell1_DataAvailable(); });
  Shell1.OnCompleted([this] { Shell1_Completed(); });
}

// The thread goes first, because its function works on this window's members. Shell1 loses its
// handlers before it is closed, so closing it cannot call back into a window that is being
// destroyed.
TallowmereFormatsWindow::~TallowmereFormatsWindow() {
  Thread1.Kill();
  Timer1.SetMode(Timer::kModeOff);
  Shell1.OnDataAvailable(nullptr);
  Shell1.OnCompleted(nullptr);
  Shell1.Close();
  gAuthenticatedShell4.ReadyToStart = nullptr;
  gAuthenticatedShell4.GotLine = nullptr;
  gAuthenticatedShell4.GotError = nullptr;
}

// Second stage of construction, called once the object exists. The filter has to be checked before
// GetFiles, which builds the scanner's argument line from it.
void TallowmereFormatsWindow::Constructor() {
  AcceptFileDrop(true);
  // One row of empty cells is enough: the paint handlers draw the pictures, and the click handler
  // needs only the column.
  ListBox4()->AddRow(std::vector<String>(CategoryFlags::kCount, String()));
  // The cells are picture buttons for the mouse: no keyboard focus, so no
  // focus marking over the pictures either.
  ListBox4()->setFocusPolicy(Qt::NoFocus);
  EditField1()->SetFocus();
  EditField1()->SelectAll();
  // The scan window sets the flags before it can open the manager; anything
  // else would reach the scanner as a broken argument line.
  if (!CategoryFlags::WellFormed(gPrefs_SalvageFilter)) gPrefs_SalvageFilter = "00010";
  // With no examples yet, this replaces the placeholder captions from the design with real counts
  // and sets the bar's maximum from kNeeded.
  RefreshExamples();
  // One list request does for both of the requests the window starts with:
  // GetFiles asks for the same list as SetButtons.
  GetFiles();
}

void TallowmereFormatsWindow::Event_Close() {
  // Nothing goes on for a closed window: not the list request, not a run of
  // the pattern tool, not a Save in progress.
  Timer1.SetMode(Timer::kModeOff);
  gAuthenticatedShell4.KillYourself(kShellName);
  // Has to be tested before the flag is cleared below. The flag in turn is cleared before Shell1
  // closes, because Shell1_Completed returns at once when it is false; an interrupted run thus
  // adds no record.
  if (learning_) LogModule::Application_Log("The format manager closed during a run of the pattern tool");
  learning_ = false;
  Shell1.Close();
  // Save runs on Thread1 and ends by calling Close. When the close comes from there, killing the
  // thread would make it kill itself halfway through.
  if (Thread::Current() != &Thread1) Thread1.Kill();
}

bool TallowmereFormatsWindow::_FileClose_Action() {
  Close();
  return true;
}

// --- the scanner's list ------------------------------------------------------

void TallowmereFormatsWindow::StartListRequest() {
  // One request at a time: the old one's shell (and the scanner in it) goes
  // before the new one starts, and a pending end of the old list is dropped.
  Timer1.SetMode(Timer::kModeOff);
  gAuthenticatedShell4.KillYourself(kShellName);
  // The line is fixed here and kept until the scanner prompts for it. A later change of the filter
  // reaches the scanner only through another request.
  command = FormatListExchange::ArgumentLine(gPrefs_SalvageFilter, ShellModule::gCLIPath);
  scannerStarted_ = false;
  listComplete_ = false;
  // The button and listComplete_ change together; PushButton1_Action tests the flag as well, so
  // Save does not depend on the button's state alone.
  PushButton1()->SetEnabled(false);
  // Comes last, so that the shell's callbacks find the new command and cleared flags, not those of
  // the previous request.
  gAuthenticatedShell4.Initialise();
}

// Renews the scanner's list alone and leaves the custom rows as they are, which is all a change of
// category needs.
void TallowmereFormatsWindow::SetButtons() { StartListRequest(); }

// Reloads the custom formats and also asks for the scanner's list again. SaveData ends with this
// call, so after an edit Save is off until the new list has arrived.
void TallowmereFormatsWindow::GetFiles() {
  StartListRequest();
  Ref<ListBox> list = ListBox1();
  list->DeleteAllRows();
  TallowmereFunctions::Salvage_GetCustomTypesData();
  const auto& names = TallowmereFunctions::Salvage_CustomTypesName;
  const auto& data = TallowmereFunctions::Salvage_CustomTypesData;
  // Row i must stand for entry i of both vectors, since renaming and deleting use the row number
  // as the index. A name without a matching record still gets its row, which keeps the later rows
  // in step.
  for (size_t i = 0; i < names.size(); ++i) {
    list->AddRow(std::vector<String>{names[i], CustomFormatNames::ExtensionOf(i < data.size() ? data[i] : String())});
    // Only the name can be edited; the second column is derived from the record and would not be
    // stored.
    list->SetCellType(list->LastIndex(), 0, ListBox::TypeEditable);
  }
}

// Sends only the line that starts the scanner. The arguments wait in command until the scanner's
// prompt is read in GotLine.
void TallowmereFormatsWindow::gAuthenticatedShell4_ReadyToStart(gAuthenticatedShell& shell) {
  // Every successful authentication raises this; only the first of a request
  // starts the scanner, so nothing is typed into one that already runs.
  if (scannerStarted_) return;
  scannerStarted_ = true;
  shell.WriteLine(FormatListExchange::StartLine(gKestrelmoorGlobals1::gSudo, gKestrelmoorGlobals1::gCLIRoot));
}

// Drives the request line by line. A prompt, a list start, two formats and a list end send the
// command once, empty the list, add two rows and arm the timer that completes it.
void TallowmereFormatsWindow::gAuthenticatedShell4_GotLine(gAuthenticatedShell& shell, const String& line) {
  using FormatListExchange::LineKind;
  const FormatListExchange::ListLine read = FormatListExchange::Read(line);
  switch (read.kind) {
    case LineKind::Prompt:
      // Ignores a prompt that comes before the scanner was started or after the command was sent;
      // command is emptied on sending, so a second prompt sends nothing.
      if (!scannerStarted_ || command.empty()) return;
      LogModule::Application_Log(command);
      shell.WriteLine(command);
      command = String();
      return;
    case LineKind::ListStart:
      // Old rows stay until the new list begins. A request that fails before this point leaves
      // them on view, but with Save off.
      ListBox2()->DeleteAllRows();
      return;
    case LineKind::ListEnd:
      // Sorting and enabling Save are left to the timer; a new request, an error or closing the
      // window can still call them off.
      Timer1.SetMode(Timer::kModeSingle);
      return;
    case LineKind::Format:
      ListBox2()->AddRow(read.name);
      return;
    case LineKind::Other:
      return;
  }
}

// Drops the pending completion and any unsent command. listComplete_ is not set here, so if the
// error interrupts a request, Save stays off until a later one completes, for instance after a
// click on a category.
void TallowmereFormatsWindow::gAuthenticatedShell4_GotError(gAuthenticatedShell&, const String& message) {
  Timer1.SetMode(Timer::kModeOff);
  command = String();
  gDialogFunctions::Global_Dialog(message);
}

// Completes a request. Sorting waits until now so that it runs once over the full list instead of
// after each added row.
void TallowmereFormatsWindow::Timer1_Action() {
  Ref<ListBox> list = ListBox2();
  list->SetColumnSortDirection(0, 1);
  list->SetSortedColumn(0);
  list->Sort();
  list->SetScrollPosition(9999999);
  list->SetScrollPosition(0);
  // The list is in, so the scanner's shell has nothing more to deliver.
  gAuthenticatedShell4.KillYourself(kShellName);
  listComplete_ = true;
  PushButton1()->SetEnabled(true);
}

// Each change of the text sets the selection of every row anew, so rows picked by hand are dropped
// unless they match. The text may stand anywhere in the name: "mage" selects "Disk image". Rows
// that arrive later are not matched until the text changes again.
void TallowmereFormatsWindow::EditField1_TextChange(TextField& field) {
  // An empty search chooses nothing, so clearing the field clears the choice.
  const String text = field.Text();
  Ref<ListBox> list = ListBox2();
  for (int row = 0; row < list->ListCount(); ++row)
    list->SetSelected(row, !text.empty() && list->Cell(row, 0).contains(text));
}

// --- the category cells ------------------------------------------------------

bool TallowmereFormatsWindow::ListBox4_CellBackgroundPaint(ListBox&, Graphics& g, int, int column) {
  // Reads the flag at each paint, so a changed filter shows as soon as the cell is repainted.
  const PicturePtr tilePicture = CategoryFlags::Included(gPrefs_SalvageFilter, column) ? tiledown() : tile();
  if (tilePicture) g.DrawPicture(tilePicture.get(), 0, 0);
  return true;
}

bool TallowmereFormatsWindow::ListBox4_CellTextPaint(ListBox&, Graphics& g, int, int column, int, int) {
  using Getter = PicturePtr (*)();
  // The order of the rows is the order of the category columns, so a new category needs its pair
  // at the same position. The table holds functions, not pictures; each picture is fetched when
  // its cell is painted.
  static const Getter icons[CategoryFlags::kCount][2] = {{iconhollowmere, iconhollowmeremask},
                                                         {iconwrenfield, iconwrenfieldmask},
                                                         {iconthornvale, iconthornvalemask},
                                                         {iconquillbrook, iconquillbrookmask},
                                                         {iconfallowmead, iconfallowmeadmask}};
  // The column indexes the table directly, so anything outside it has to be turned away first.
  if (column < 0 || column >= CategoryFlags::kCount) return false;
  gKestrelmoorGlobals1::Graphics_DrawReflectedIcon(&g, icons[column][0](), icons[column][1](), 15, 5, 128, 128);
  const bool included = CategoryFlags::Included(gPrefs_SalvageFilter, column);
  const PicturePtr mark = included ? buttontick() : buttoncross();
  const PicturePtr markMask = included ? buttontickmask() : buttoncrossmask();
  // The mark is drawn after the icon so that it lies on top, and only when both picture and mask
  // are there to be combined.
  if (mark && markMask) {
    const PicturePtr masked = gKestrelmoorGlobals1::Graphics_GetPicture(mark, markMask);
    g.DrawPicture(masked.get(), 60, 16, 24, 24, 0, 0, 48, 48);
  }
  return false;
}

// The new filter comes from the clicked column alone: a click chooses a category and does not
// toggle it within the previous choice. It takes effect at once, without waiting for Save, and
// must be set before SetButtons, which builds the request from it.
bool TallowmereFormatsWindow::ListBox4_CellClick(ListBox&, int, int column, int, int) {
  gPrefs_SalvageFilter = CategoryFlags::ForCell(column);
  SetButtons();
  Refresh();
  // The whole list is repainted, because the cell that was marked before changes as well as the
  // one clicked.
  ListBox4()->Refresh();
  return false;
}
