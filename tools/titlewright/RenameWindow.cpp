/*
 * Shows one folder's renaming as it happens, with the work on a worker thread and the widgets on
 * the window's own. The constructor must set renamer_.onRenamed before Start launches Run, since
 * both threads share renamer_. Each rename, and the final summary, crosses back as a queued call
 * carrying its own copies, so rows arrive in order and before the closing text. The destructor
 * stops the worker and waits for it, because its code uses this window's members.
 */
#include "tools/titlewright/RenameWindow.h"

#include <QDir>
#include <QHeaderView>
#include <QVBoxLayout>

RenameWindow::RenameWindow(const QString& folder) : folder_(folder) {
  setWindowTitle(QStringLiteral("Titlewright \u2014 %1").arg(QDir(folder).dirName()));
  auto* heading = new QLabel(QStringLiteral("New names from what the files hold, in %1").arg(folder));
  heading->setWordWrap(true);
  heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_ = new QLabel(QStringLiteral("Reading the files\u2026"));
  list_ = new QTreeWidget;
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Old name"), QStringLiteral("New name")});
  list_->setRootIsDecorated(false);
  list_->header()->setStretchLastSection(true);
  list_->setColumnWidth(0, 90);
  list_->setColumnWidth(1, 260);
  button_ = new QPushButton(QStringLiteral("Stop"));
  // The button has two roles: it asks the renamer to stop while work goes on, and closes the
  // window once finish has run.
  connect(button_, &QPushButton::clicked, this, [this] {
    if (finished_)
      close();
    else
      renamer_.stop = true;
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(list_, 1);
  layout->addWidget(status_);
  layout->addWidget(button_, 0, Qt::AlignRight);
  resize(760, 460);

  renamer_.onRenamed = [this](const RenameStep& step) {
    // The strings are converted and moved into the call, so nothing refers to step after the
    // callback returns; widgets may be touched only on their own thread.
    QMetaObject::invokeMethod(
        this,
        [this, folder = QString::fromStdString(step.folder), from = QString::fromStdString(step.from),
         to = QString::fromStdString(step.to)] { addRow(folder, from, to); },
        Qt::QueuedConnection);
  };
}

RenameWindow::~RenameWindow() {
  renamer_.stop = true;
  // worker_ is null if Start was never called. Otherwise this blocks until Run returns, as
  // destroying a running QThread is fatal.
  if (worker_) worker_->wait();
}

void RenameWindow::Start() {
  // To be called once: a second call would replace, and so destroy, a thread that may still run.
  worker_.reset(QThread::create([this] {
    const RenameSummary summary = renamer_.Run(folder_.toStdString());
    QMetaObject::invokeMethod(
        this,
        [this, seen = summary.filesSeen, renamed = summary.renamed, problems = int(summary.problems.size())] {
          finish(seen, renamed, problems);
        },
        Qt::QueuedConnection);
  }));
  worker_->start();
}

void RenameWindow::addRow(const QString& folder, const QString& from, const QString& to) {
  auto* row = new QTreeWidgetItem(list_, {folder, from, to});
  row->setToolTip(1, from);
  row->setToolTip(2, to);
  status_->setText(QStringLiteral("%1 files renamed so far\u2026").arg(list_->topLevelItemCount()));
  emit Renamed(folder, from, to);
}

void RenameWindow::finish(int filesSeen, int renamed, int problems) {
  // Set before Done is emitted, so a slot that asks Finished() gets true.
  finished_ = true;
  QString text = renamer_.stop ? QStringLiteral("Stopped: %1 of the %2 files looked at were renamed.")
                               : QStringLiteral("Done: %1 of %2 files renamed; the others keep their names.");
  text = text.arg(renamed).arg(filesSeen);
  if (problems > 0) text += QStringLiteral(" %1 could not be read or renamed.").arg(problems);
  status_->setText(text);
  button_->setText(QStringLiteral("Close"));
  emit Done(filesSeen, renamed, problems);
}
