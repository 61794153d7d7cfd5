/*
 * Reads the modifiers afresh at every call, a test's forced state before the live one. ControlKey
 * and CommandKey test the same modifier, so both report it.
 */
#include "platform/gui/Keyboard.h"

#include <QGuiApplication>

#include "platform/gui/TestHooks.h"

namespace {
Qt::KeyboardModifiers Now() {
  if (auto forced = TestHooks::Internal::Modifiers()) return *forced;
  return QGuiApplication::queryKeyboardModifiers();
}
}  // namespace

namespace Keyboard {
bool ShiftKey() { return Now() & Qt::ShiftModifier; }
bool ControlKey() { return Now() & Qt::ControlModifier; }
bool OptionKey() { return Now() & Qt::AltModifier; }
bool CommandKey() { return Now() & Qt::ControlModifier; }
}  // namespace Keyboard
