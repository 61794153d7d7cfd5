#pragma once

#include <QString>
#include <functional>

// Waiting on the event loop, and where test artefacts go: shared by every
// test program that shows windows or runs shells.

// Runs the event loop until pred holds or the wait gives up; returns pred.
bool WaitFor(const std::function<bool()>& pred, int limitMs = 10000);
// Runs the event loop for a while.
void Spin(int ms);
// The folder for screenshots and other test artefacts (made when missing).
QString ArtifactsDir();
// True when the tests run on a real X server.
bool OnX11();
