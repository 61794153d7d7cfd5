#include "platform/gui/Dialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/gui/TestHooks.h"
#include "platform/gui/Window.h"

namespace {

// The folder of the last file or folder chosen in this run.
QString& LastFolder() {
  static QString folder;
  return folder;
}

// Where a dialog opens when its caller names no folder: the folder used
// last, else the user's home.
QString StartFolder(const String& initialFolder) {
  if (!initialFolder.empty()) return initialFolder.toQString();
  if (!LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir()) return LastFolder();
  return QDir::homePath();
}

// The widget dialog shows its title only in the title bar, where a window
// manager may cut it short: the instruction goes above the file list too.
void ShowInstruction(QFileDialog& dialog, const String& instruction) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (!grid || instruction.empty()) return;
  auto* label = new QLabel(instruction.toQString(), &dialog);
  label->setWordWrap(true);
  struct Placed {
    QLayoutItem* item;
    int row, column, rowSpan, columnSpan;
  };
  std::vector<Placed> placed;
  while (grid->count() > 0) {
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
    placed.push_back({grid->takeAt(0), row, column, rowSpan, columnSpan});
  }
  grid->addWidget(label, 0, 0, 1, -1);
  for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

void Remember(TestHooks::DialogKind kind, const QString& chosen) {
  if (chosen.isEmpty()) return;
  LastFolder() = kind == TestHooks::DialogKind::SelectFolder ? chosen : QFileInfo(chosen).absolutePath();
}

String Ask(TestHooks::DialogKind kind, const FileDialogOptions& options) {
  const TestHooks::DialogRequest request{kind,
                                         options.title,
                                         String::FromQString(StartFolder(options.initialFolder)),
                                         options.suggestedName,
                                         options.filters,
                                         options.actionCaption,
                                         options.cancelCaption};
  String answer;
  if (TestHooks::Internal::TakeDialogAnswer(request, &answer)) {
    Remember(kind, answer.toQString());
    return answer;
  }

  // Over the window whose work asks, which gets the focus back afterwards.
  QFileDialog dialog(Window::ForDialogs(), options.title.toQString(), StartFolder(options.initialFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog, false);
  switch (kind) {
    case TestHooks::DialogKind::OpenFile:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case TestHooks::DialogKind::SaveFile:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      if (!options.suggestedName.empty()) dialog.selectFile(options.suggestedName.toQString());
      break;
    case TestHooks::DialogKind::SelectFolder:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  if (!options.filters.empty()) {
    QStringList filters;
    for (const String& filter : options.filters) filters << filter.toQString();
    dialog.setNameFilters(filters);
  }
  if (!options.actionCaption.empty()) dialog.setLabelText(QFileDialog::Accept, options.actionCaption.toQString());
  if (!options.cancelCaption.empty()) dialog.setLabelText(QFileDialog::Reject, options.cancelCaption.toQString());
  if (kind == TestHooks::DialogKind::SelectFolder) {
    ShowInstruction(dialog, options.title);
    // The folder field starts empty: the folder shown is the one chosen
    // until the user picks another, not a name typed in for them.
    if (auto* field = dialog.findChild<QLineEdit*>("fileNameEdit")) field->clear();
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return String();
  const QString chosen = dialog.selectedFiles().constFirst();
  Remember(kind, chosen);
  return String::FromQString(chosen);
}
}  // namespace

namespace Dialogs {
String OpenFile(const FileDialogOptions& options) { return Ask(TestHooks::DialogKind::OpenFile, options); }
String SaveFile(const FileDialogOptions& options) { return Ask(TestHooks::DialogKind::SaveFile, options); }
String SelectFolder(const FileDialogOptions& options) { return Ask(TestHooks::DialogKind::SelectFolder, options); }
}  // namespace Dialogs
