#include "platform/gui/Dialogs.h"

#include <QEventLoop>
#include <QFileDialog>

#include "platform/gui/TestHooks.h"

namespace {
String Ask(TestHooks::DialogKind kind, const FileDialogOptions& options) {
  const TestHooks::DialogRequest request{kind,
                                         options.title,
                                         options.initialFolder,
                                         options.suggestedName,
                                         options.filters,
                                         options.actionCaption,
                                         options.cancelCaption};
  String answer;
  if (TestHooks::Internal::TakeDialogAnswer(request, &answer)) return answer;

  QFileDialog dialog(nullptr, options.title.toQString(), options.initialFolder.toQString());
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
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return String();
  return String::FromQString(dialog.selectedFiles().constFirst());
}
}  // namespace

namespace Dialogs {
String OpenFile(const FileDialogOptions& options) { return Ask(TestHooks::DialogKind::OpenFile, options); }
String SaveFile(const FileDialogOptions& options) { return Ask(TestHooks::DialogKind::SaveFile, options); }
String SelectFolder(const FileDialogOptions& options) { return Ask(TestHooks::DialogKind::SelectFolder, options); }
}  // namespace Dialogs
