#pragma once

// The modifier keys held down at this moment, whatever the event being
// handled (the asynchronous key state).
namespace Keyboard {
bool ShiftKey();
bool ControlKey();
bool OptionKey();   // Alt
bool CommandKey();  // the platform's command modifier (Ctrl here)
}  // namespace Keyboard
