// Stop and Close while a tool sits in a read of a disk that stalls: the
// window answers at once and the event loop goes on turning while the tool
// is being ended; the tool is still killed, its shell reaped, and the scan or
// salvage ends as a stopped one does. The disk is the FUSE failing disk with
// its reads held, read around the page cache, so the reader waits in the
// kernel where no signal reaches it until the read returns.
#include <unistd.h>

#include <QTimer>

#include "SalvageWindowSupport.h"
#include "platform/SessionEnd.h"
#include "tests/support/failing_disk/FailingDisk.h"
#include "ui/progress/ProgressWindow.h"

namespace {

using scantest::Alive;
using scantest::ProcessesRunning;

enum class Task { Scan, Salvage };
enum class How { Stop, Close };

struct Case {
  Task task;
  How how;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << (c.task == Task::Scan ? "a scan, " : "a salvage, ") << (c.how == How::Stop ? "Stop" : "Close");
}

class StopDuringRead : public salvagetest::SalvageWindowFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting the FUSE failing disk needs root";
    SalvageWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string image = temp_.path() + "disk.img";
    std::ofstream(image, std::ios::binary) << std::string(1 << 20, '\x5a');
    disk_ = std::make_unique<testsupport::FailingDisk>(image, std::vector<std::string>{});
    if (!disk_->mounted()) GTEST_SKIP() << disk_->error();
    setenv("FAKE_READ_FROM", disk_->path().c_str(), 1);
  }

  void TearDown() override {
    if (disk_) disk_->Release();
    SalvageWindowFixture::TearDown();
    // Nothing of the run is left once the held reads have returned.
    EXPECT_TRUE(WaitFor([] { return SessionEnd::Underway() == 0; }));
    unsetenv("FAKE_READ_FROM");
    disk_.reset();
  }

  std::vector<std::string> Reader() const {
    return {"dd", "if=" + disk_->path(), "of=/dev/null", "bs=4096", "count=1", "iflag=direct"};
  }

  gAuthenticatedShell& Shell() {
    return GetParam().task == Task::Scan ? window_->gAuthenticatedShell1 : window_->gAuthenticatedShell3;
  }

  void StartTask() {
    if (GetParam().task == Task::Scan) {
      setenv("FAKE_SCANNER", "read", 1);
      window_->Get<RadioButton>("RadioButton1", 1)->SetValue(true);
      window_->Get<PushButton>("PushButton3")->Push();
      return;
    }
    Found("jpg", "JPEG Image", 4096, 1000);
    Write("gleanwell.script", {"ask #,0", "ask #,1", "ask #,2", "ask #,3", "ask #,4", "read"});
    TestHooks::AnswerNextDialog(String(out_));
    window_->PushButton1_Action(*window_->Get<PushButton>("PushButton1"));
  }

  void StopTask() {
    if (GetParam().how == How::Close) {
      window_->Close();
    } else if (GetParam().task == Task::Scan) {
      window_->pProgress->cPushButton()->Push();
    } else {
      window_->salvageProgress_->cPushButton()->Push();
    }
  }

  std::unique_ptr<testsupport::FailingDisk> disk_;
};

TEST_P(StopDuringRead, TheWindowAnswersAtOnceAndTheToolIsStillEnded) {
  disk_->Hold();
  if (GetParam().task == Task::Salvage) dialogs_.AnswerNext();  // what the stopped salvage did
  StartTask();
  ASSERT_TRUE(WaitFor([&] { return disk_->Holding(); })) << "the tool never read the disk";
  ASSERT_TRUE(WaitFor([&] { return ProcessesRunning(Reader()).size() == 1; }));
  const int tool = ProcessesRunning(Reader())[0];
  const int shell = Shell().PID();
  ASSERT_GT(shell, 0);
  if (GetParam().task == Task::Salvage) {
    // The file the tool is reading for is begun, not finished: the row
    // captioned "Completed" counts it.
    window_->sUpdate();
    window_->salvageProgress_->mShowNow();
    EXPECT_EQ(window_->salvageProgress_->cProgressInfoPane()->cData(5)->Text(), "1");
  }

  // Looked at on the first turn of the event loop after the stop.
  bool turned = false, toolThen = false;
  int endingsThen = 0;
  QTimer::singleShot(0, [&] {
    turned = true;
    toolThen = Alive(tool);
    endingsThen = SessionEnd::Underway();
  });
  StopTask();
  EXPECT_FALSE(window_->executing);
  EXPECT_FALSE(window_->SalvageRuns());
  EXPECT_FALSE(Shell().IsRunning()) << "stopped for the window";
  ASSERT_TRUE(WaitFor([&] { return turned; }));
  EXPECT_TRUE(toolThen) << "the tool still sat in its read";
  EXPECT_GT(endingsThen, 0) << "its ending was under way";

  disk_->Release();
  EXPECT_TRUE(WaitFor([&] { return !Alive(tool); })) << "the tool was killed";
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists("/proc/" + std::to_string(shell)); }))
      << "its shell was reaped";
  EXPECT_TRUE(WaitFor([] { return SessionEnd::Underway() == 0; }));

  if (GetParam().task == Task::Scan) {
    // A stopped scan: no completion and no save offer.
    Spin(300);
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0];
  } else {
    // A stopped salvage tells of the file it left; one the tool never wrote
    // to is gone, and the report tells it by its place, not by a name.
    ASSERT_TRUE(WaitFor([&] { return dialogs_.messages.size() == 1; }));
    EXPECT_TRUE(dialogs_.messages[0].contains("Not begun: JPEG Image at byte 4,096.")) << dialogs_.messages[0];
    EXPECT_FALSE(dialogs_.messages[0].contains("File1")) << dialogs_.messages[0];
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out_))
      EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StopDuringRead,
                         ::testing::Values(Case{Task::Scan, How::Stop}, Case{Task::Scan, How::Close},
                                           Case{Task::Salvage, How::Stop}, Case{Task::Salvage, How::Close}),
                         [](const auto& info) {
                           return std::string(info.param.task == Task::Scan ? "Scan" : "Salvage") +
                                  (info.param.how == How::Stop ? "Stop" : "Close");
                         });

}  // namespace
