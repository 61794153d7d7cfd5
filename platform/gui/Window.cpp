#include "platform/gui/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "platform/Thread.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Menu.h"
#include "platform/gui/TestHooks.h"

namespace {
// Open windows, front first.
std::vector<Window*>& Order() {
  static std::vector<Window*> order;
  return order;
}

void ToFront(Window* window) {
  auto& order = Order();
  std::erase(order, window);
  order.insert(order.begin(), window);
}

// The acting windows of each cooperative thread (nullptr: the event loop),
// innermost last.
std::map<Thread*, std::vector<QPointer<Window>>>& ActingWindows() {
  static std::map<Thread*, std::vector<QPointer<Window>>> acting;
  return acting;
}

// The least cascade step: a title bar's height where the window manager
// draws a smaller one, or none.
constexpr int kCascadeStep = 24;
}  // namespace

Window::Window(const WindowDesign& design, const std::vector<ControlDesign>& controls)
    : design_(design), content_(new QWidget(this)) {
  content_->setObjectName("content");
  setCentralWidget(content_);
  SetRoot(content_);
  content_->resize(design.width, design.height);
  resize(design.width, design.height);
  setWindowTitle(design.title.toQString());
  ApplyFlags();
  if (design.backColor >= 0) {
    content_->setAutoFillBackground(true);
    QPalette palette = content_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(design.backColor)));
    content_->setPalette(palette);
  }
  setAcceptDrops(design.acceptFileDrop);
  content_->installEventFilter(this);
  CreateControls(controls);
  ApplySizeLimits();
}

Window::~Window() { std::erase(Order(), this); }

bool Window::IsDialogFrame() const {
  return design_.frame == Frame::MovableModal || design_.frame == Frame::Modal || design_.frame == Frame::Sheet;
}

void Window::ApplyFlags() {
  Qt::WindowFlags flags;
  switch (design_.frame) {
    case Frame::Floating:
      flags = Qt::Tool | Qt::WindowStaysOnTopHint;
      break;
    case Frame::MovableModal:
    case Frame::Modal:
    case Frame::Sheet:
      flags = Qt::Dialog;
      break;
    default:
      flags = Qt::Window;
      break;
  }
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // X11 window managers read a window's functions from these hints, and a
  // window that names none of them is given every function, minimise and
  // maximise included; they offer a dialog's close in any case.
  if (design_.closeBox || IsDialogFrame()) flags |= Qt::WindowCloseButtonHint;
  // A dialog belongs to the window it is shown over: minimised or
  // maximised on its own it would only hide that window's question.
  if (design_.minimizeBox && !IsDialogFrame()) flags |= Qt::WindowMinimizeButtonHint;
  if (design_.zoomBox && design_.resizable && !IsDialogFrame()) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
}

void Window::ApplySizeLimits() {
  if (design_.resizable) {
    content_->setMinimumSize(design_.minWidth, design_.minHeight);
    content_->setMaximumSize(std::min(design_.maxWidth, QWIDGETSIZE_MAX), std::min(design_.maxHeight, QWIDGETSIZE_MAX));
  } else {
    content_->setFixedSize(content_->size());
    // A dialog of one size tells the window manager so, which then offers no
    // maximise box and no resize handle for it. Dialogs carry no menu bar.
    if (IsDialogFrame()) setFixedSize(content_->size());
  }
}

// --- size and title ----------------------------------------------------------

String Window::Title() const { return String::FromQString(windowTitle()); }
void Window::SetTitle(const String& title) { setWindowTitle(title.toQString()); }
int Window::Width() const { return content_->width(); }
int Window::Height() const { return content_->height(); }
void Window::SetWidth(int width) { SetSize(width, Height()); }
void Window::SetHeight(int height) { SetSize(Width(), height); }

int Window::MenuBarHeight() const { return qMenuBar_ ? qMenuBar_->sizeHint().height() : 0; }

void Window::SetSize(int width, int height) {
  content_->setMinimumSize(0, 0);
  content_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (IsDialogFrame()) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  content_->resize(width, height);
  // Hidden widgets get their resize events only when shown; the controls
  // take their places at once all the same.
  if (auto* locks = LockLayout::Find(content_)) {
    locks->Apply(QSize(width, height));
  }
  resize(width, height + MenuBarHeight());
  ApplySizeLimits();
}

// --- menus -------------------------------------------------------------------

void Window::SetMenuBar(MenuBar* bar) {
  if (menuBar_ == bar) return;
  if (menuBar_) disconnect(menuBar_, nullptr, this, nullptr);
  menuBar_ = bar;
  if (bar) connect(bar, &MenuBar::menusChanged, this, [this] { BuildMenuBar(); });
  const QSize size = content_->size();
  BuildMenuBar();
  SetSize(size.width(), size.height());
}

void Window::BuildMenuBar() {
  // Menus belong to document windows; a dialog shows its question alone.
  if (!menuBar_ || IsDialogFrame()) {
    delete qMenuBar_;
    qMenuBar_ = nullptr;
    return;
  }
  if (!qMenuBar_) {
    qMenuBar_ = new QMenuBar(this);
    qMenuBar_->setNativeMenuBar(false);
    setMenuBar(qMenuBar_);
    qMenuBar_->show();
  }
  qMenuBar_->clear();
  for (const auto& menu : menuBar_->Menus()) qMenuBar_->addMenu(menu->Qt());
}

bool Window::HandleMenu(const String& name) {
  auto found = menuHandlers_.find(name);
  if (found == menuHandlers_.end() || !found->second) return false;
  return found->second();
}

// --- buttons -----------------------------------------------------------------

PushButton* Window::DefaultButton() const {
  PushButton* chosen = nullptr;
  for (PushButton* button : content_->findChildren<PushButton*>()) {
    if (button->Default() && button->isEnabled() && button->isVisibleTo(content_)) chosen = button;
  }
  return chosen;
}

PushButton* Window::CancelButton() const {
  PushButton* chosen = nullptr;
  for (PushButton* button : content_->findChildren<PushButton*>()) {
    if (button->Cancel() && button->isEnabled() && button->isVisibleTo(content_)) chosen = button;
  }
  return chosen;
}

void Window::ClearDefaultButtons() {
  for (PushButton* button : content_->findChildren<PushButton*>()) {
    if (button->Default()) button->SetDefault(false);
  }
}

// --- showing and closing -------------------------------------------------------

Window* Window::Frontmost() {
  if (auto* active = dynamic_cast<Window*>(QApplication::activeWindow())) {
    if (active->IsOpen()) return active;
  }
  return Order().empty() ? nullptr : Order().front();
}

std::vector<Window*> Window::OpenWindows() { return Order(); }

Window::Acting::Acting(Window* window) : thread_(Thread::Current()) { ActingWindows()[thread_].emplace_back(window); }

Window::Acting::~Acting() {
  auto& acting = ActingWindows();
  auto found = acting.find(thread_);
  if (found == acting.end()) return;
  if (!found->second.empty()) found->second.pop_back();
  if (found->second.empty()) acting.erase(found);
}

Window* Window::ForDialogs() {
  auto& acting = ActingWindows();
  if (auto found = acting.find(Thread::Current()); found != acting.end()) {
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
      if (*it && (*it)->IsOpen()) return it->data();
  }
  return Frontmost();
}

void Window::Place(Window* parent) {
  QScreen* screen = nullptr;
  QRect over;
  if (parent && IsDialogFrame()) {
    // Bound to the window it belongs to: the window manager keeps it above
    // that window and gives the focus back to it when it closes.
    winId();
    parent->winId();
    if (windowHandle() && parent->windowHandle()) windowHandle()->setTransientParent(parent->windowHandle());
  }
  if (parent && design_.frame == Frame::Sheet) {
    // A sheet hangs from its window: centred on it and titled as it.
    setWindowTitle(parent->windowTitle());
    over = parent->frameGeometry();
    const QRect frame = frameGeometry();
    move(over.left() + (over.width() - frame.width()) / 2, over.top() + (over.height() - frame.height()) / 2);
    return;
  }
  switch (design_.placement) {
    case Placement::OverParent:
      if (parent) {
        over = parent->frameGeometry();
        move(over.left() + (over.width() - width()) / 2, over.top() + std::max(0, (over.height() - height()) / 3));
        KeepOnScreen(parent->screen());
        Cascade();
        return;
      }
      // With no window to stand over, centred as on the parent's screen.
      screen = QGuiApplication::primaryScreen();
      break;
    case Placement::MainScreen:
      screen = QGuiApplication::primaryScreen();
      break;
    case Placement::ParentScreen:
      screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
      break;
    default:
      return;
  }
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  Cascade();
}

void Window::KeepOnScreen(const QScreen* screen) {
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QPoint at = pos();
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frameGeometry().width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frameGeometry().height())));
  move(at);
}

void Window::Cascade() {
  if (IsDialogFrame()) return;  // a dialog belongs over its window
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  QPoint at = pos();
  // Each open window is passed at most once, so the walk ends.
  for (size_t tries = 0; tries <= Order().size(); ++tries) {
    // Within a title bar's height of another window counts as over it: a
    // window manager's frame moves windows by a few pixels.
    Window* taken = nullptr;
    int step = kCascadeStep;
    for (Window* other : Order()) {
      if (other == this || other->IsDialogFrame() || !other->isVisible()) continue;
      const int title = other->geometry().top() - other->frameGeometry().top();
      step = std::max(title, kCascadeStep);
      const QPoint apart = other->pos() - at;
      if (std::abs(apart.x()) < step && std::abs(apart.y()) < step) {
        taken = other;
        break;
      }
    }
    if (!taken) break;
    at = taken->pos() + QPoint(step, step);
    // Past the screen's edge the cascade starts again at its corner.
    if (area.isValid() && (at.x() + width() > area.right() || at.y() + height() > area.bottom())) at = area.topLeft();
  }
  move(at);
}

void Window::BringToFront() {
  ToFront(this);
  raise();
  activateWindow();
}

void Window::Show() {
  if (closed_) return;
  if (!shown_) {
    shown_ = true;
    keepAlive_ = weak_from_this().lock();
    Place(placeOver_ ? placeOver_.data() : ForDialogs());
    ToFront(this);
    RaiseOpenEvents();
    EventGuard::Run([this] { Event_Open(); });
    if (closed_) return;
    QMainWindow::show();
  }
  BringToFront();
}

void Window::ShowWithin(Window* parent) {
  if (!shown_) placeOver_ = parent;
  Show();
}

void Window::ShowModal() { ShowModalWithin(nullptr); }

void Window::ShowModalWithin(Window* parent) {
  if (closed_) return;
  // Held for the whole wait, whoever else lets go of the window meanwhile.
  const std::shared_ptr<Window> hold = weak_from_this().lock();
  ++modalDepth_;
  if (!shown_) {
    setWindowModality(Qt::ApplicationModal);
    placeOver_ = parent;
  } else if (windowModality() != Qt::ApplicationModal) {
    // Modality takes effect only from the next showing.
    QMainWindow::hide();
    setWindowModality(Qt::ApplicationModal);
    QMainWindow::show();
  }
  Show();
  if (!closed_) {
    TestHooks::Internal::ModalShown(this);
    QEventLoop loop;
    connect(this, &Window::closed, &loop, &QEventLoop::quit);
    if (!closed_) loop.exec(QEventLoop::DialogExec);
  }
  --modalDepth_;
}

bool Window::Close() { return CloseWindow(false); }

bool Window::CloseWindow(bool appQuitting) {
  if (closed_) return true;
  if (closing_) return false;
  closing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{closing_};
  if (Event_CancelClose(appQuitting)) return false;
  Event_Close();
  closed_ = true;
  // A closed window's timers end with it.
  StopOwnedTimers();
  for (QTimer* timer : findChildren<QTimer*>()) timer->stop();
  QMainWindow::hide();
  std::erase(Order(), this);
  emit closed();
  if (keepAlive_) {
    // Let go from the event loop, never from inside one of our own handlers.
    QTimer::singleShot(0, QCoreApplication::instance(), [held = std::move(keepAlive_)] {});
  }
  return true;
}

bool Window::CloseAll(bool appQuitting) {
  for (Window* window : OpenWindows()) {
    if (!window->CloseWindow(appQuitting)) return false;
  }
  return true;
}

// --- Qt events ---------------------------------------------------------------

bool Window::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      if (IsOpen()) {
        ToFront(this);
        EventGuard::Run([this] { Event_Activate(); });
      }
      break;
    case QEvent::WindowDeactivate:
      if (IsOpen()) EventGuard::Run([this] { Event_Deactivate(); });
      break;
    default:
      break;
  }
  return QMainWindow::event(event);
}

void Window::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (closing_) {
    event->ignore();
    return;
  }
  bool closedNow = false;
  EventGuard::Run([&] { closedNow = CloseWindow(false); });
  if (closedNow)
    event->accept();
  else
    event->ignore();
}

void Window::keyPressEvent(QKeyEvent* event) {
  const String key = KeyString(event);
  bool consumed = false;
  EventGuard::Run([&] { consumed = Event_KeyDown(key); });
  if (consumed) return;
  const unsigned char code = key.len() == 1 ? key.at(0) : 0;
  PushButton* button = nullptr;
  if (code == 13 || code == 3)
    button = DefaultButton();
  else if (code == 27)
    button = CancelButton();
  if (button && !closed_) {
    EventGuard::Run([button] { button->Push(); });
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void Window::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  EventGuard::Run([this] {
    Event_Resizing();
    Event_Resized();
  });
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      bool taken = false;
      EventGuard::Run([&] { taken = Event_MouseDown(at.x(), at.y()); });
      mousePressed_ = taken;
      return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && mousePressed_) {
      mousePressed_ = false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      EventGuard::Run([&] { Event_MouseUp(at.x(), at.y()); });
      return false;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Window::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void Window::dropEvent(QDropEvent* event) {
  std::vector<String> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    paths.push_back(url.isLocalFile() ? String::FromQString(url.toLocalFile()) : String());
  }
  event->acceptProposedAction();
  EventGuard::Run([&] { Event_DropObject(paths); });
}
