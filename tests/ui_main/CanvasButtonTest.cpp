// The picture button and its push button on a small window of their own.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <chrono>
#include <QTest>

#include "platform/gui/Window.h"
#include "tests/support/EventLoopWait.h"
#include "ui/main/CanvasButton.h"

namespace {

// Eight times the side of the 8 by 8 test pictures, so one picture pixel covers 8 by 8 button
// pixels and the mask's edge falls at column 32.
constexpr int kSide = 64;

PicturePtr Solid(QColor colour) {
  auto picture = Picture::New(8, 8);
  picture->GetGraphics().ForeColor = colour;
  picture->GetGraphics().FillRect(0, 0, 8, 8);
  return picture;
}

// Black (opaque) on the left half, white (transparent) on the right.
PicturePtr LeftHalfMask() {
  // Only the left four columns are painted; the right half stays as Picture::New made it, and the
  // tests count on that being white.
  auto mask = Picture::New(8, 8);
  mask->GetGraphics().ForeColor = RGB(0, 0, 0);
  mask->GetGraphics().FillRect(0, 0, 4, 8);
  return mask;
}

// A window with one picture button, its push button and two labels.
class Host {
 public:
  Host()
      : window_(Window::New<Window>(
            WindowDesign{.title = "Buttons", .width = 200, .height = 120},
            std::vector<ControlDesign>{
                {.name = "Picture", .make = Make<gCanvasButton>, .width = kSide, .height = kSide},
                {.name = "Sub",
                 .kind = ControlKind::PushButton,
                 .make = Make<gCanvasSubButton>,
                 .top = 70,
                 .width = 100,
                 .height = 20},
                {.name = "Title", .kind = ControlKind::StaticText, .left = 100, .width = 90, .height = 20},
                {.name = "Text", .kind = ControlKind::StaticText, .left = 100, .top = 30, .width = 90, .height = 20},
            })) {
    // Both callbacks capture this, so the Host must stay where it was built for as long as its
    // button can call them.
    button().Action = [this](gCanvasButton&) { ++actions; };
    button().RefreshWindow = [this](gCanvasButton&) { ++refreshes; };
    window_->Show();
  }
  ~Host() { window_->Close(); }

  gCanvasButton& button() { return *window_->Get<gCanvasButton>("Picture"); }
  gCanvasSubButton& sub() { return *window_->Get<gCanvasSubButton>("Sub"); }
  StaticText& title() { return *window_->Get<StaticText>("Title"); }
  StaticText& text() { return *window_->Get<StaticText>("Text"); }

  void SetUp(bool enabled, PicturePtr picture = Solid(RGB(255, 0, 0)), PicturePtr mask = LeftHalfMask(),
             bool withSub = true) {
    button().Setup(picture, mask, nullptr, nullptr, "Explore", "Explore the device", &title(), &text(), enabled,
                   withSub ? &sub() : nullptr);
  }

  // The button alone, painted onto transparency.
  QImage Painted() {
    // An alpha channel filled with transparency lets a test read how opaque the button painted
    // itself. The empty RenderFlags leave out the window background and child widgets, which
    // render() would draw by default and which could hide that.
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button().render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
  }

  void Click(QPoint press, QPoint release) {
    QTest::mousePress(&button(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseRelease(&button(), Qt::LeftButton, Qt::NoModifier, release);
  }

  int actions = 0;
  int refreshes = 0;

 private:
  std::shared_ptr<Window> window_;
};

// Column 16 is picture column 2, under the black half of the mask; column 48 is picture column 6,
// under the white half.
const QPoint kInside(16, 32), kOutsideMask(48, 32);

}  // namespace

// A quarter of 255 is 63.75, hence 63 with a tolerance of 2 for rounding. Without a mask the whole
// picture shows, and without a picture the mask alone paints nothing.
TEST(CanvasButton, PictureShowsThroughItsMaskAndFaintWhileDisabled) {
  const struct {
    const char* what;
    bool enabled, withPicture, withMask;
    int alphaInside, alphaOutside;
  } cases[] = {
      {"enabled", true, true, true, 255, 0},
      {"disabled: a quarter opaque", false, true, true, 63, 0},
      {"enabled without a mask", true, true, false, 255, 255},
      {"disabled without a mask", false, true, false, 63, 63},
      {"no picture", true, false, true, 0, 0},
  };
  for (const auto& c : cases) {
    Host host;
    host.SetUp(c.enabled, c.withPicture ? Solid(RGB(255, 0, 0)) : nullptr, c.withMask ? LeftHalfMask() : nullptr);
    const QImage image = host.Painted();
    EXPECT_NEAR(qAlpha(image.pixel(kInside)), c.alphaInside, 2) << c.what;
    EXPECT_NEAR(qAlpha(image.pixel(kOutsideMask)), c.alphaOutside, 2) << c.what;
    if (c.alphaInside == 255) {
      EXPECT_EQ(QColor(image.pixel(kInside)), QColor(255, 0, 0)) << c.what;
    }
  }
}

// At half size the badge covers columns 32 to 63 and rows 0 to 31. The samples are the centres of
// that quarter and of the quarters to its left and below it; the button is disabled so that faded
// and unfaded parts differ.
TEST(CanvasButton, BadgeSitsTopRightAtHalfSizeAndIsNeverFaded) {
  Host host;
  host.button().Setup(Solid(RGB(255, 0, 0)), nullptr, Solid(RGB(0, 0, 255)), nullptr, "", "", nullptr, nullptr, false,
                      nullptr);
  const QImage image = host.Painted();
  EXPECT_EQ(image.pixel(48, 16), qRgba(0, 0, 255, 255)) << "the badge, opaque on a disabled button";
  EXPECT_NEAR(qAlpha(image.pixel(16, 16)), 63, 2) << "the picture beside it, faint";
  EXPECT_NEAR(qAlpha(image.pixel(48, 48)), 63, 2) << "the picture below it, faint";
}

// Column 0 and row 0 count as outside, so a release acts only with both coordinates above 0.
TEST(CanvasButton, OnlyAReleaseInsideAnEnabledButtonActs) {
  const struct {
    const char* what;
    bool enabled;
    QPoint release;
    int actions;
  } cases[] = {
      {"inside", true, kInside, 1},         {"on column 0", true, QPoint(0, 20), 0},
      {"on row 0", true, QPoint(20, 0), 0}, {"outside", true, QPoint(kSide + 5, 20), 0},
      {"disabled", false, kInside, 0},
  };
  for (const auto& c : cases) {
    Host host;
    host.SetUp(c.enabled);
    // SetUp writes Explore into the title, so it is overwritten first; finding Explore again means
    // the click was accepted and set it.
    host.title().SetText("elsewhere");
    host.Click(kInside, c.release);
    EXPECT_EQ(host.actions, c.actions) << c.what;
    EXPECT_EQ(host.title().Text().toStdString(), c.actions ? "Explore" : "elsewhere") << c.what;
  }
}

TEST(CanvasButton, APressWithinASecondOfTheLastIsRefused) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  // A loaded machine may hold the test up past the second between two
  // presses; such a round shows nothing and is run again.
  for (int round = 0; round < 5; ++round) {
    Host host;
    host.SetUp(true);
    const auto beforeFirst = Clock::now();
    host.Click(kInside, kInside);
    // The accepted press lies between these two readings. Measuring from beforeFirst overstates
    // the gap, so a reading under 1000 ms proves the third press came within the second; measuring
    // from afterFirst understates it, so 1100 ms proves the second has passed.
    const auto afterFirst = Clock::now();
    host.Click(kInside, kInside);
    EXPECT_EQ(host.actions, 1) << "a double click acts once";
    // Past any double-click time, still within the second.
    Spin(600);
    host.Click(kInside, kInside);
    if (Clock::now() - beforeFirst >= milliseconds(1000)) continue;
    EXPECT_EQ(host.actions, 1) << "a press 0.6 s after the last accepted one";
    while (Clock::now() - afterFirst < milliseconds(1100)) Spin(20);
    // The refused press at about 0.6 s lies only some 0.5 s back, so acting here shows that a
    // refused press does not restart the second.
    host.Click(kInside, kInside);
    EXPECT_EQ(host.actions, 2) << "a press 1.1 s after it";
    return;
  }
  GTEST_SKIP() << "the machine never let two presses come within a second";
}

TEST(CanvasButton, HoverShowsTheHandAndTheLabelsOnlyWhileEnabled) {
  for (bool enabled : {true, false}) {
    Host host;
    host.SetUp(enabled);
    host.title().SetText("before");
    host.text().SetText("before");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&host.button(), &enter);
    EXPECT_EQ(host.button().flag_inme, enabled);
    EXPECT_EQ(host.title().Text().toStdString(), enabled ? "Explore" : "before");
    EXPECT_EQ(host.text().Text().toStdString(), enabled ? "Explore the device" : "before");
    // WA_SetCursor tells whether the widget has a cursor of its own; without one, cursor() reports
    // an inherited shape, so the shape is checked only when enabled.
    EXPECT_EQ(host.button().testAttribute(Qt::WA_SetCursor), enabled);
    if (enabled) {
      EXPECT_EQ(host.button().cursor().shape(), Qt::PointingHandCursor);
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&host.button(), &leave);
    EXPECT_FALSE(host.button().flag_inme);
    EXPECT_FALSE(host.button().testAttribute(Qt::WA_SetCursor));
  }
}

// Takes one button through disabled, enabled and disabled again, so the counters add up over the
// steps: actions end at 2, refreshes at 2.
TEST(CanvasButton, SetUpAndDisableKeepLabelAndPushButtonInStep) {
  Host host;
  host.SetUp(false);
  EXPECT_EQ(host.button().HelpTag().toStdString(), "Explore the device");
  EXPECT_EQ(host.title().Text().toStdString(), "Explore");
  EXPECT_EQ(host.text().Text().toStdString(), "") << "the text label is only kept";
  EXPECT_EQ(host.sub().Caption().toStdString(), "Explore");
  EXPECT_EQ(host.sub().HelpTag().toStdString(), "Explore the device");
  EXPECT_EQ(host.sub().canvasbutton, &host.button());
  EXPECT_FALSE(host.sub().Enabled());
  EXPECT_FALSE(host.title().Enabled());

  host.sub().Push();
  EXPECT_EQ(host.actions, 0) << "a disabled push button does nothing";
  host.button().DoAction();
  EXPECT_EQ(host.actions, 1) << "DoAction does not look at the state";

  host.button().Disable(true);
  // SetUp leaves the count at 0 too: a refresh is expected only from Disable calls that change the
  // state.
  EXPECT_EQ(host.refreshes, 0) << "already disabled";
  host.button().Disable(false);
  EXPECT_EQ(host.refreshes, 1);
  EXPECT_TRUE(host.button().flag_enabled);
  EXPECT_TRUE(host.sub().Enabled());
  EXPECT_TRUE(host.title().Enabled());
  host.button().Disable(false);
  EXPECT_EQ(host.refreshes, 1) << "already enabled";

  // This push and the DoAction above are not spaced out, yet both count: the one-second refusal of
  // mouse presses does not apply to them.
  host.sub().Push();
  EXPECT_EQ(host.actions, 2) << "the push button acts as a click on the picture";
  host.button().Disable(true);
  EXPECT_EQ(host.refreshes, 2);
  EXPECT_FALSE(host.sub().Enabled());
}
