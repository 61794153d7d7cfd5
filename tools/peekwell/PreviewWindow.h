#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>

#include "tools/peekwell/PreviewContent.h"

// The one window of the preview: a line naming the file, its size and type,
// a note when less than the whole file is shown, and the file itself as a
// picture, a page, a text or a hex view.
class PreviewWindow : public QWidget {
  Q_OBJECT
 public:
  PreviewWindow();
  void Show(const PreviewContent& content);

  // For tests: what is on show.
  PreviewContent::Kind ShownKind() const { return kind_; }
  QString HeaderText() const { return header_->text(); }
  QString NoteText() const { return note_->isVisible() ? note_->text() : QString(); }
  QString ShownText() const;

 private:
  PreviewContent::Kind kind_ = PreviewContent::Kind::Nothing;
  QLabel* header_;
  QLabel* note_;
  QStackedWidget* pages_;
  QScrollArea* pictureArea_;
  QLabel* picture_;
  QPlainTextEdit* text_;
  QPlainTextEdit* hex_;
  QLabel* empty_;
};
