#pragma once

#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QWidget>
#include <memory>

#include "tools/titlewright/FolderRenamer.h"

// One window per folder handed over: the files renamed so far (folder, old
// name, new name) and how far the work is. The renaming runs on a thread of
// its own; Stop ends it after the current file, losing nothing.
class RenameWindow : public QWidget {
  Q_OBJECT
 public:
  explicit RenameWindow(const QString& folder);
  ~RenameWindow() override;

  void Start();
  bool Finished() const { return finished_; }
  int RenamedCount() const { return list_->topLevelItemCount(); }

 signals:
  void Renamed(const QString& folder, const QString& from, const QString& to);
  void Done(int filesSeen, int renamed, int problems);

 private:
  void addRow(const QString& folder, const QString& from, const QString& to);
  void finish(int filesSeen, int renamed, int problems);

  QString folder_;
  QLabel* status_;
  QTreeWidget* list_;
  QPushButton* button_;
  FolderRenamer renamer_;
  std::unique_ptr<QThread> worker_;
  bool finished_ = false;
};
