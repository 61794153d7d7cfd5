#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/String.h"
#include "tests/e2e/RecoveryImage.h"

class QWidget;
class TallowmereWindow;

// The steps of the road as a user takes them, shared by the run as root and
// the run as an ordinary account: each presses what a person would press and
// answers the windows that follow. Screenshots go to the artefacts folder as
// <prefix><name>.png.
//
// A person cannot touch a window while a modal one is open, and the road
// does not either: a step meets none (it would mean the step runs from
// inside that modal's own wait), and what answers a modal never runs an
// event loop of its own, on top of which another step could start and wait.
// Every wait is bounded by what its step needs; one that gives up says why
// (the windows open, a picture of the screen, the application's log).
namespace e2e {

void SetShotPrefix(const std::string& prefix);
// From the X server (what a person sees), or as Qt draws the window for one
// that others may cover.
void Shot(QWidget& window, const std::string& name);
void DrawnShot(QWidget& window, const std::string& name);
// A left click in the middle of a control; refused (a failure) while a
// modal window is open.
void Click(QWidget& widget);
// The whole screen, for what other programs (the sibling applications) show.
void ScreenShot(const std::string& name);
// Answers the next message dialog with its first button (OK, Yes, Quit) or
// its other one (Cancel, No), keeping its text. The texts are shared with
// the answer: a step that gives up leaves its answers queued, and one that
// runs later must not write into what the step has let go of.
using Messages = std::shared_ptr<std::vector<std::string>>;
Messages NewMessages();
void AnswerNextMessage(bool first, const Messages& texts);
// Answers the next password dialog once it takes input: types the password,
// photographs the dialog as shot and presses OK. *title gets its title.
void AnswerPasswordDialog(const String& password, const std::string& shot, String* title);

// The application's start values, as a fresh run has them, with its
// settings, device folder and log under folder.
void PrepareFreshRun(const std::string& folder);
void EndRun();
// Where the application's log goes (PrepareFreshRun puts it in its folder).
void KeepLogIn(const std::string& path);
std::string LogPath();

// Waits for done on the event loop. It gives up after limitMs, or sooner
// when progress (a figure that grows while the step works) has stood still
// for stallMs; then it reports the step as a failure with Why.
bool WaitForStep(const std::string& step, const std::function<bool()>& done, int limitMs,
                 const std::function<uint64_t()>& progress = {}, int stallMs = 0);
// What the application shows and logged, for a step that failed: the open
// windows, the modal in front, a screen grab saved as an artefact and the
// end of the application's log.
std::string Why(const std::string& step);

// Starts the application, runs road from its event loop once the main
// window is up and no modal window is open (before answers the start's
// modal windows), then quits it through the main window's close. Afterwards
// only the sibling applications it started may be left; they are ended.
void RunApplication(const std::function<void()>& road);

// The BSD name the application gives a device node.
String BsdName(const std::string& node);
// Waits until the main window's popup lists every device.
bool MainWindowLists(const std::vector<String>& devices);
std::string ListedDevices();  // what it lists, for a failure's message
// Chooses the device in the main window and presses Explore; the scan
// window that opens, or nullptr.
TallowmereWindow* Explore(const String& device, const std::string& shot);
std::set<TallowmereWindow*> ScanWindows();

// Chooses the area and speed and starts a scan; returns once it ended,
// answering "Completed" and the offer to save: into saveAs, or declined
// when saveAs is empty. A fatal failure when it does not end.
void Scan(TallowmereWindow& window, bool entireDevice, bool byteByByte, const std::string& shot,
          const std::string& saveAs = "");
// Chooses one file row: the preview file is made and handed to the preview
// sibling, which shows it.
void Preview(TallowmereWindow& window, int fileRow, const std::string& shot);
// Selects every file, salvages them into folder (on another disk) and lets
// the renaming sibling rename them. Every deleted file is there byte for
// byte, under a name from its metadata where it had one.
void SalvageAll(TallowmereWindow& window, const std::string& folder, const std::vector<ManifestFile>& deleted,
                const std::string& shot);
// Imports a saved results file into the window, answering none of the
// questions an import may ask (a question closed unanswered cancels it);
// returns the titles of the modal windows it showed.
std::vector<String> Import(TallowmereWindow& window, const std::string& saved);

// Every record of a window: start, length, type, extension and source.
using Record = std::tuple<uint64_t, uint64_t, std::string, std::string, std::string>;
std::vector<Record> Records(TallowmereWindow& window);
// The type folder rows: type and count.
std::map<std::string, int> TypeCounts(TallowmereWindow& window);

}  // namespace e2e
