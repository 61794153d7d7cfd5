#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/String.h"

class QWidget;
class TallowmereWindow;

// The steps of the road as a user takes them, shared by the run as root and
// the run as an ordinary account: each presses what a person would press and
// answers the windows that follow. Screenshots go to the artefacts folder as
// <prefix><name>.png.
namespace e2e {

void SetShotPrefix(const std::string& prefix);
// From the X server (what a person sees), or as Qt draws the window for one
// that others may cover.
void Shot(QWidget& window, const std::string& name);
void DrawnShot(QWidget& window, const std::string& name);
// A left click in the middle of a control.
void Click(QWidget& widget);
// The whole screen, for what other programs (the sibling applications) show.
void ScreenShot(const std::string& name);
// Answers the next message dialog with its first button (OK, Yes, Quit) or
// its other one (Cancel, No), keeping its text.
// shot: a picture of the whole screen with the message on it, first.
void AnswerNextMessage(bool first, std::vector<std::string>* texts, const std::string& shot = std::string());

// The application's start values, as a fresh run has them, with its
// settings and device folder under folder.
void PrepareFreshRun(const std::string& folder);
void EndRun();

// Starts the application, runs road from its event loop once the main
// window is up (before answers the start's modal windows), then quits it
// through the main window's close. Afterwards only the sibling applications
// it started may be left; they are ended.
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

// Every record of a window: start, length, type, extension and source.
using Record = std::tuple<uint64_t, uint64_t, std::string, std::string, std::string>;
std::vector<Record> Records(TallowmereWindow& window);
// The type folder rows: type and count.
std::map<std::string, int> TypeCounts(TallowmereWindow& window);

}  // namespace e2e
