#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <source_location>

// Waiting on the event loop, and where test artefacts go: shared by every
// test program that shows windows or runs shells.

// The bound for a wait on something another process or the event loop does:
// a wait returns as soon as its event comes, so the bound only has to hold on
// a machine whose every core is busy.
inline constexpr int kEventWaitMs = 60000;

// Runs the event loop until pred holds or the wait gives up; returns pred. A
// wait that gives up says where it was, how long it waited and which windows
// were open. The bound does not end a wait while a nested event loop (a
// modal window, a test hook's own wait) runs above it: it ends once that
// loop has returned, so a step is never cut short by time another spent.
bool WaitFor(const std::function<bool()>& pred, int limitMs = kEventWaitMs,
             std::source_location where = std::source_location::current());
// Runs then from the running event loop once ready holds, or giveUp (after
// saying where) when it has not held within limitMs; runs no event loop of
// its own. For test hooks that answer a modal window: the hook returns at
// once and the modal's own loop goes on, so no other step's wait runs
// underneath a wait of the hook's. Nothing runs once owner is gone.
void WhenReady(QObject& owner, std::function<bool()> ready, std::function<void()> then, std::function<void()> giveUp,
               int limitMs = kEventWaitMs, std::source_location where = std::source_location::current());
// Counts the paint events a window gets from its making on: one that has
// painted shows its drawing on the screen. Owned by the window.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QObject& window);
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int count_ = 0;
};
// Runs the event loop for a while: for checks that something does NOT
// happen, and never to wait for something that should.
void Spin(int ms);
// The folder for screenshots and other test artefacts (made when missing).
QString ArtifactsDir();
// True when the tests run on a real X server.
bool OnX11();
