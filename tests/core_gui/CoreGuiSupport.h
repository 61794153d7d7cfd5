#pragma once

#include "tests/support/EventLoopWait.h"

#include <QString>
#include <QStringList>
#include <functional>

// The build's Resources folder, with the generated pictures and sound.
QString BuildResourcesDir();
// A new empty folder under the system's temporary folder, removed when the
// test program ends.
QString FreshFolder();

// Some tests need a process whose caches are still empty. The test asks
// InFreshProcess(): in the test program's own run that re-runs just this
// test in a child process (with the extra environment) and reports the
// child's outcome; in the child it returns true and the test does its work.
bool InFreshProcess(const QStringList& environment = {});
// For a child run with a Resources folder of its own: a new empty folder in
// the parent, which passes it on as LQ_RESOURCES_DIR; that same folder in the
// child.
QString ScratchResourcesFolder();
