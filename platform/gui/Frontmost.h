#pragma once

// The application's place among the desktop's applications, as the old
// plug-in's FrontmostMBS property gave it.

// True while one of the application's windows is the active one.
bool FrontmostMBS();

// true: raises the application's visible windows and activates the one that
// was last active (or the first). false: steps back, lowering them so that
// applications started next come out on top. Returns false when the window
// system does not let an application restack itself (Wayland), so the caller
// can note it; the call is best effort either way and never fails the caller.
bool SetFrontmostMBS(bool front);
