#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/gui/DesignHost.h"
#include "platform/gui/Menu.h"

class PushButton;
class QMenuBar;
class QScreen;
class Thread;

// A window made from a design. A window class derives from Window, passes
// its design to this constructor, binds its controls' events and menu items
// in its own constructor, and overrides the Event_ methods it handles:
//
//   class gDialogWindow : public Window {
//    public:
//     gDialogWindow() : Window(Design(), Controls()) {
//       Bind("PushButton3", &PushButton::Action, &gDialogWindow::PushButton3_Action);
//       AddMenuHandler("FileClose", &gDialogWindow::_FileClose_Action);
//     }
//     void Constructor(const String& message);  // the rest, then ShowModal()
//   };
//   auto dialog = Window::New<gDialogWindow>();
//   dialog->Constructor(message);
//
// Windows are shared by reference (New gives a std::shared_ptr); an open
// window keeps itself alive until it closes, and a closed window stays a
// valid object for whoever still holds it (nothing it shows changes).
class Window : public QMainWindow, public DesignHost, public std::enable_shared_from_this<Window> {
  Q_OBJECT
 public:
  Window(const WindowDesign& design, const std::vector<ControlDesign>& controls = {});
  ~Window() override;

  template <class W, class... A>
  static std::shared_ptr<W> New(A&&... args) {
    return std::shared_ptr<W>(new W(std::forward<A>(args)...), [](W* window) { window->deleteLater(); });
  }
  // The one open instance of a single-instance window, or a new one when
  // none is open (also after the last one closed). It is not shown.
  template <class W>
  static std::shared_ptr<W> Instance() {
    static std::weak_ptr<W> instance;
    std::shared_ptr<W> window = instance.lock();
    if (window && !window->IsClosed()) return window;
    window = New<W>();
    instance = window;
    return window;
  }

  Window* HostWindow() override { return this; }
  const WindowDesign& Design() const { return design_; }

  // Shows the window, raising the controls' and the window's Open events
  // the first time; an open window comes to the front.
  void Show();
  // The same, placed over the given window (a dialog or sheet belongs to
  // it; nullptr: the frontmost window).
  void ShowWithin(Window* parent);
  // Shows the window modally and returns once it has closed. A nested event
  // loop runs meanwhile, so timers, child processes and cooperative threads
  // go on; a modal may open another, and the later one returns first.
  void ShowModal();
  // The same, placed over (and blocking) the given window.
  void ShowModalWithin(Window* parent);
  // Asks Event_CancelClose, then runs Event_Close and hides the window.
  // False when the close was refused. Closing a closed window does nothing.
  bool Close();
  bool IsClosed() const { return closed_; }
  bool IsOpen() const { return shown_ && !closed_; }
  bool IsModal() const { return modalDepth_ > 0; }

  String Title() const;
  void SetTitle(const String& title);
  // The area the controls live in (the menu bar not counted).
  int Width() const;
  int Height() const;
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  // Repaints the whole window, controls included, soon.
  void Refresh() { content_->update(); }
  int Left() const { return x(); }
  int Top() const { return y(); }
  QWidget* Content() const { return content_; }

  // Attaches the shared menu bar (the window shows its menus).
  void SetMenuBar(MenuBar* bar);
  MenuBar* GetMenuBar() const { return menuBar_.data(); }
  // Binds a menu item, by name, to a handler of this window; it runs while
  // the window is frontmost and returns whether it handled the command.
  template <class W>
  void AddMenuHandler(const String& name, bool (W::*handler)()) {
    W* self = static_cast<W*>(this);
    menuHandlers_[name] = [self, handler] { return (self->*handler)(); };
  }
  void AddMenuHandler(const String& name, std::function<bool()> handler) { menuHandlers_[name] = std::move(handler); }
  bool HandleMenu(const String& name);

  // The default button (Return, Enter) and the cancel button (Escape):
  // visible and enabled ones only.
  PushButton* DefaultButton() const;
  PushButton* CancelButton() const;
  void ClearDefaultButtons();

  void AcceptFileDrop(bool accept) { setAcceptDrops(accept); }

  // The window in front (the active one, else the one shown or activated
  // last), and every open window from front to back.
  static Window* Frontmost();
  static std::vector<Window*> OpenWindows();

  // While one lives, the window's work is under way: a dialog or file dialog
  // shown without a window of its own belongs to this window and comes up
  // over it, not over whichever window is in front. A window's timers,
  // shells and threads run their handlers in one, so that what they ask or
  // tell shows over the window they belong to. Kept per cooperative thread;
  // the innermost one counts.
  class Acting {
   public:
    explicit Acting(Window* window);
    ~Acting();
    Acting(const Acting&) = delete;
    Acting& operator=(const Acting&) = delete;

   private:
    Thread* thread_;
  };
  // The window a dialog shown now belongs to: the acting window while it is
  // open, else the frontmost.
  static Window* ForDialogs();

  // Events of the window itself.
  virtual void Event_Open() {}
  // True keeps the window open.
  virtual bool Event_CancelClose(bool appQuitting) {
    (void)appQuitting;
    return false;
  }
  virtual void Event_Close() {}
  virtual void Event_Activate() {}
  virtual void Event_Deactivate() {}
  // True consumes the key (the default and cancel buttons then stay still).
  virtual bool Event_KeyDown(const String& key) {
    (void)key;
    return false;
  }
  virtual bool Event_MouseDown(int x, int y) {
    (void)x, (void)y;
    return false;
  }
  virtual void Event_MouseUp(int x, int y) { (void)x, (void)y; }
  virtual void Event_Resizing() {}
  virtual void Event_Resized() {}
  // Files dropped on the window, as their paths; an item that is no local
  // file comes as "".
  virtual void Event_DropObject(const std::vector<String>& paths) { (void)paths; }

  // Closes every open window, as the application's quit does: false when
  // one of them refused.
  static bool CloseAll(bool appQuitting);

 signals:
  void closed();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool CloseWindow(bool appQuitting);
  void ApplyFlags();
  // Dialogs and sheets: shown over a window of their own, without menus.
  bool IsDialogFrame() const;
  void ApplySizeLimits();
  void Place(Window* parent);
  // Moves a document window that would sit exactly over another open window
  // of the application down and to the right, as window managers cascade.
  void Cascade();
  // Moves the window back onto the screen's free area where it would stand
  // past one of its edges.
  void KeepOnScreen(const QScreen* screen);
  void BuildMenuBar();
  void BringToFront();
  int MenuBarHeight() const;

  WindowDesign design_;
  QWidget* content_;
  QPointer<MenuBar> menuBar_;
  QMenuBar* qMenuBar_ = nullptr;
  std::map<String, std::function<bool()>> menuHandlers_;
  std::shared_ptr<Window> keepAlive_;
  QPointer<Window> placeOver_;  // the window to place this one by, when not the frontmost
  bool shown_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool mousePressed_ = false;
  int modalDepth_ = 0;
};
