// Stepping the application back and bringing it to the front, checked in the
// X server's own stacking order against a window of another client.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "tests/support/EventLoopWait.h"
#include "platform/gui/Frontmost.h"

namespace {

// A plain window made by a connection of its own, standing for another
// application's window.
class ForeignWindow {
 public:
  ForeignWindow() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 40, 40, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection_, window_);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection_);
  }
  ~ForeignWindow() { xcb_disconnect(connection_); }
  bool ok() const { return window_ != 0; }

  // Position of a top-level window in the root's stacking order (higher is
  // nearer the viewer); -1 when it is not a child of the root.
  int stackingIndex(xcb_window_t window) const {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr), &free);
    if (!tree) return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
      if (children[i] == window) return i;
    return -1;
  }
  xcb_window_t id() const { return window_; }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
};

TEST(Frontmost, StepsBackBelowOtherWindowsAndComesToTheFrontAgain) {
  if (!OnX11()) GTEST_SKIP() << "no X server (DISPLAY unset); run the tests under xvfb-run";
  QWidget ours;
  ours.setWindowTitle("Ours");
  ours.resize(240, 160);
  ours.show();
  ASSERT_TRUE(WaitFor([&] { return ours.isVisible(); }));
  Spin(100);
  ForeignWindow other;
  ASSERT_TRUE(other.ok());
  const auto ourWindow = static_cast<xcb_window_t>(ours.winId());
  ASSERT_TRUE(WaitFor([&] { return other.stackingIndex(other.id()) > other.stackingIndex(ourWindow); }));

  EXPECT_TRUE(SetFrontmostMBS(true));
  EXPECT_TRUE(WaitFor([&] { return other.stackingIndex(ourWindow) > other.stackingIndex(other.id()); }));

  EXPECT_TRUE(SetFrontmostMBS(false));
  EXPECT_TRUE(WaitFor([&] { return other.stackingIndex(ourWindow) < other.stackingIndex(other.id()); }));

  EXPECT_TRUE(SetFrontmostMBS(true));
  EXPECT_TRUE(WaitFor([&] { return other.stackingIndex(ourWindow) > other.stackingIndex(other.id()); }));
}

}  // namespace
