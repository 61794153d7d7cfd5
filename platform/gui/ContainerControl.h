#pragma once

#include <QWidget>

#include "platform/gui/Control.h"
#include "platform/gui/DesignHost.h"

// A rectangle of controls with a design of its own, embedded in a window by
// a design row (.make = Make<MyPane>). Its rows are in its own coordinates.
// A subclass builds its design in its constructor and binds its controls'
// events to its own handlers:
//
//   MyPane(QWidget* parent) : ContainerControl(parent) {
//     BuildDesign(400, 400, Rows());
//     Bind("cCanvas", &Canvas::Paint, &MyPane::cCanvas_Paint);
//   }
class ContainerControl : public ControlOf<ContainerControl, QWidget>, public DesignHost {
 public:
  explicit ContainerControl(QWidget* parent);
  Window* HostWindow() override;

 protected:
  // Sizes the container to its design and makes its controls.
  void BuildDesign(int width, int height, const std::vector<ControlDesign>& rows);
};
