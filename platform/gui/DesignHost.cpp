/*
 * Builds the controls of a window or container from design rows and keeps them in creation order
 * in controls_. CreateControl finds the parent, makes the widget, applies the row, places it and
 * registers it with the parent's LockLayout; CreateControls does this for a whole list and then
 * sets the tab order. Lookups, Open events and timer stops all walk controls_, and the last two
 * also descend into controls that are themselves hosts.
 */
#include "platform/gui/DesignHost.h"

#include "platform/gui/Canvas.h"
#include "platform/gui/ContainerControl.h"
#include "platform/gui/Controls.h"
#include "platform/Timer.h"
#include "platform/gui/ListBox.h"

// Controls may outlive the host, so their back pointers are cleared rather than left dangling.
DesignHost::~DesignHost() {
  for (Control* control : controls_) control->host_ = nullptr;
}

// Only drops the pointer; the control is not deleted, and an unlisted one is no error.
void DesignHost::Forget(Control* control) { std::erase(controls_, control); }

namespace {
Control* MakeOfKind(ControlKind kind, QWidget* parent) {
  switch (kind) {
    case ControlKind::GroupBox:
      return new GroupBox(parent);
    case ControlKind::PushButton:
      return new PushButton(parent);
    case ControlKind::CheckBox:
      return new CheckBox(parent);
    case ControlKind::RadioButton:
      return new RadioButton(parent);
    case ControlKind::StaticText:
      return new StaticText(parent);
    case ControlKind::TextField:
      return new TextField(parent);
    case ControlKind::TextArea:
      return new TextArea(parent);
    case ControlKind::PopupMenu:
      return new PopupMenu(parent);
    case ControlKind::ProgressBar:
      return new ProgressBar(parent);
    case ControlKind::Canvas:
      return new Canvas(parent);
    case ControlKind::ListBox:
      return new ListBox(parent);
    case ControlKind::Container:
      return new ContainerControl(parent);
  }
  // Reached only for a value outside the enumeration; CreateControl passes the null on to its
  // caller.
  return nullptr;
}
}  // namespace

// A group box's row must precede the rows that name it, because only controls already made can be
// found as parents. Tab order waits until the whole list exists.
void DesignHost::CreateControls(const std::vector<ControlDesign>& rows) {
  for (const ControlDesign& row : rows) CreateControl(row);
  ApplyTabOrder();
}

Control* DesignHost::CreateControl(const ControlDesign& row) {
  QWidget* parent = root_;
  if (!row.parent.empty()) {
    // A parent name that is not found leaves the control directly on the root.
    if (Control* holder = FindControl(row.parent, row.parentIndex)) parent = holder->Widget();
  }
  Control* control = row.make ? row.make(parent) : MakeOfKind(row.kind, parent);
  if (!control) return nullptr;
  QWidget* widget = control->Widget();
  if (widget->parentWidget() != parent) widget->setParent(parent);
  // Set before ApplyDesign so that overrides can already use Host().
  control->host_ = this;
  control->ApplyDesign(row);

  QPoint origin(row.left, row.top);
  // Turns root coordinates into the parent's own: with a group box at (20, 50), a row at (30, 80)
  // lands at (10, 30) inside it.
  if (parent != root_ && !row.relativeToParent) origin -= parent->mapTo(root_, QPoint(0, 0));
  widget->setGeometry(QRect(origin, QSize(row.width, row.height)));
  LockLayout::For(parent)->Add(control);
  // Must follow setGeometry, since the locks later work from the geometry recorded here.
  control->StoreBase();
  controls_.push_back(control);
  // Qt shows children along with their parent, but one added to a parent already on screen stays
  // hidden until shown itself.
  if (row.visible && parent->isVisible()) widget->show();
  return control;
}

// A negative index matches any member, so the one created first is returned.
Control* DesignHost::FindControl(const String& name, int index) const {
  for (Control* control : controls_) {
    if (control->Name() == name && (index < 0 || control->Index() == index)) return control;
  }
  return nullptr;
}

// Positions in the result need not equal indexes: members 0 and 2 come back at positions 0 and 1.
std::vector<Control*> DesignHost::Members(const String& name) const {
  std::vector<Control*> members;
  for (Control* control : controls_) {
    if (control->Name() == name) members.push_back(control);
  }
  std::stable_sort(members.begin(), members.end(),
                   [](const Control* a, const Control* b) { return a->Index() < b->Index(); });
  return members;
}

void DesignHost::RaiseOpenEvents() {
  // A copy: an Open handler may add controls.
  const std::vector<Control*> controls = controls_;
  for (Control* control : controls) {
    // A container's inner controls open before the container itself.
    if (auto* inner = dynamic_cast<DesignHost*>(control)) inner->RaiseOpenEvents();
    // One failing Open handler does not keep the others from running.
    EventGuard::Run([control] { control->RaiseOpen(); });
  }
}

// Tab order runs by the designs' tab indexes within each parent; controls
// without one keep Qt's order (creation order).
void DesignHost::ApplyTabOrder() {
  // Parents in the order their first tabbed control was made.
  std::vector<std::pair<QWidget*, std::vector<Control*>>> byParent;
  for (Control* control : controls_) {
    if (control->Design().tabIndex < 0) continue;
    QWidget* parent = control->Widget()->parentWidget();
    auto found =
        std::find_if(byParent.begin(), byParent.end(), [&](const auto& entry) { return entry.first == parent; });
    if (found == byParent.end()) {
      byParent.emplace_back(parent, std::vector<Control*>{});
      // Adding an entry may move the vector's storage, so the iterator is taken afresh.
      found = byParent.end() - 1;
    }
    found->second.push_back(control);
  }
  // Carried across parents, linking the last control of one group to the first of the next.
  QWidget* previous = nullptr;
  for (auto& [parent, list] : byParent) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Control* a, const Control* b) { return a->Design().tabIndex < b->Design().tabIndex; });
    for (Control* control : list) {
      // Skipped without becoming previous, so the chain joins the focusable controls on either
      // side.
      if (control->Widget()->focusPolicy() == Qt::NoFocus) continue;
      if (previous) QWidget::setTabOrder(previous, control->Widget());
      previous = control->Widget();
    }
  }
}

// Switches the timers off but keeps them listed, and does the same in nested containers.
void DesignHost::StopOwnedTimers() {
  for (Timer* timer : timers_) timer->SetMode(Timer::kModeOff);
  for (Control* control : controls_) {
    if (auto* inner = dynamic_cast<DesignHost*>(control)) inner->StopOwnedTimers();
  }
}
