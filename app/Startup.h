#pragma once

// The start of a run, from the process entry to the event loop.
namespace Startup {

// Creates the seven document file types.
void _InitFileTypes();
// Creates the application object and gives it the shared menu bar.
void _NewAppInstance();
// Binds About, Visit website, Web Check and Show Help to the application.
void _ApplicationAddMenuHandlers();
// The three steps above, in order.
void _Startup();
// The process entry: the GUI application, the start steps, the event loop.
// Returns the process's exit status.
int _Main(int argc, char** argv);

}  // namespace Startup
