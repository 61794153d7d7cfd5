/*
 * Sets up a container as the root of its own design and builds its controls.
 */
#include "platform/gui/ContainerControl.h"

#include "platform/gui/Window.h"

ContainerControl::ContainerControl(QWidget* parent) : ControlOf(parent) { SetRoot(this); }

Window* ContainerControl::HostWindow() { return dynamic_cast<Window*>(window()); }

void ContainerControl::BuildDesign(int width, int height, const std::vector<ControlDesign>& rows) {
  resize(width, height);
  // A LockLayout takes its base size when constructed, so one made before the resize would measure
  // from the old size.
  if (auto* layout = LockLayout::Find(this)) delete layout;
  CreateControls(rows);
}
