#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>

#include "tools/peekwell/PreviewContent.h"

// The one window of the preview: a line naming the file, its size and type,
// a note when less than the whole file is shown, and the file itself as a
// picture, a page, a text or a hex view. A picture larger than the window
// is fitted to it; "Actual size" (or the key 1; 0 fits again) shows it 1:1.
class PreviewWindow : public QWidget {
  Q_OBJECT
 public:
  PreviewWindow();
  // path: the file shown, for the window's title ("" keeps a plain title).
  void Show(const PreviewContent& content, const QString& path = QString());
  void SetActualSize(bool actual);

  // For tests: what is on show.
  PreviewContent::Kind ShownKind() const { return kind_; }
  QString HeaderText() const { return header_->text(); }
  QString NoteText() const { return note_->isVisible() ? note_->text() : QString(); }
  QString ShownText() const;
  QSize ShownPictureSize() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showPicture();
  void placeOverTheUser();

  PreviewContent::Kind kind_ = PreviewContent::Kind::Nothing;
  QLabel* header_;
  QLabel* note_;
  QStackedWidget* pages_;
  QScrollArea* pictureArea_;
  QLabel* picture_;
  QPixmap original_;
  QCheckBox* actualSize_;
  QPlainTextEdit* text_;
  QPlainTextEdit* hex_;
  QLabel* empty_;
  bool placed_ = false;
};
