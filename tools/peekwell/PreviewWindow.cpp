/*
 * Shows one PreviewContent at a time in a window that is built once and used again. Show sets the
 * title, header and note, then turns a stack of pages to the one that fits the content's kind.
 * Pictures and PDF pages share a page and are kept at full size in original_, from which
 * showPicture makes the fitted or 1:1 view after a new file, a resize or a change of the check
 * box. A null original_ means that no picture is on show, and the check box and keys depend on
 * that.
 */
#include "tools/peekwell/PreviewWindow.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "tools/peekwell/PreviewTitle.h"

namespace {

QPlainTextEdit* readOnlyText() {
  // Made without a parent; the stacked widget takes ownership when the page is added.
  auto* edit = new QPlainTextEdit;
  edit->setReadOnly(true);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  return edit;
}

}  // namespace

PreviewWindow::PreviewWindow() {
  setWindowTitle(QStringLiteral("Peekwell"));
  header_ = new QLabel;
  header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header_->setWordWrap(true);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  note_ = new QLabel;
  note_->setWordWrap(true);
  note_->hide();

  picture_ = new QLabel;
  picture_->setAlignment(Qt::AlignCenter);
  pictureArea_ = new QScrollArea;
  pictureArea_->setWidget(picture_);
  // Lets the label fill the viewport, which centres a small picture; showPicture's size policies
  // rely on it.
  pictureArea_->setWidgetResizable(true);
  pictureArea_->setAlignment(Qt::AlignCenter);
  text_ = readOnlyText();
  hex_ = readOnlyText();
  hex_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  empty_ = new QLabel;
  empty_->setAlignment(Qt::AlignCenter);

  pages_ = new QStackedWidget;
  for (QWidget* page : {static_cast<QWidget*>(pictureArea_), static_cast<QWidget*>(text_), static_cast<QWidget*>(hex_),
                        static_cast<QWidget*>(empty_)})
    pages_->addWidget(page);

  actualSize_ = new QCheckBox(QStringLiteral("Actual size"));
  actualSize_->setToolTip(
      QStringLiteral("Show the picture pixel for pixel (key 1); off: fitted to the window (key 0)"));
  actualSize_->hide();
  connect(actualSize_, &QCheckBox::toggled, this, [this] { showPicture(); });

  auto* top = new QHBoxLayout;
  top->addWidget(header_, 1);
  top->addWidget(actualSize_, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(note_);
  layout->addWidget(pages_, 1);
  resize(820, 640);
}

void PreviewWindow::Show(const PreviewContent& content, const QString& path) {
  using Kind = PreviewContent::Kind;
  kind_ = content.kind;
  const QString title = path.isEmpty() ? QString() : PreviewTitle(content, path);
  setWindowTitle(title.isEmpty() ? QStringLiteral("Peekwell") : title);
  // What the file is, as the title says it; the probe's full words on hover.
  header_->setText(title.isEmpty() ? content.title : title);
  header_->setToolTip(content.title);
  note_->setText(content.note);
  note_->setVisible(!content.note.isEmpty());
  switch (content.kind) {
    case Kind::Picture:
    case Kind::PdfPage:
      // Kept unscaled, so that each resize scales from the full picture and not from an already
      // reduced copy.
      original_ = QPixmap::fromImage(content.image);
      pages_->setCurrentWidget(pictureArea_);
      break;
    case Kind::Text:
      text_->setPlainText(content.text);
      pages_->setCurrentWidget(text_);
      break;
    case Kind::Hex:
      hex_->setPlainText(content.text);
      pages_->setCurrentWidget(hex_);
      break;
    case Kind::Nothing:
      empty_->setText(content.note);
      pages_->setCurrentWidget(empty_);
      break;
  }
  // Drops the last picture, so the check box hides and the keys 1 and 0 go unused for text and
  // hex.
  if (content.kind != Kind::Picture && content.kind != Kind::PdfPage) original_ = QPixmap();
  // Each file starts fitted. This redraws by its signal only if the box was checked, hence the
  // showPicture call below.
  actualSize_->setChecked(false);
  actualSize_->setVisible(!original_.isNull());
  if (!isVisible()) {
    if (!placed_) placeOverTheUser();
    show();
  }
  // Comes after show(), when the picture area has its real size to fit into.
  showPicture();
  raise();
  activateWindow();
}

// The window belongs to the scan window the user previews from, which lives
// in another process: it opens centred on the screen under the pointer (the
// user has just clicked there), fitted to that screen, and then keeps
// whatever place the user gives it.
void PreviewWindow::placeOverTheUser() {
  // Set before the screen is looked up, so placing is tried once even when no screen is found.
  placed_ = true;
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // At most nine tenths of the screen: on a free area of 800 by 600 the window shrinks from 820 by
  // 640 to 720 by 540.
  resize(size().boundedTo(area.size() * 9 / 10));
  QRect frame(QPoint(), size());
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

// Goes through the check box, whose toggled signal redraws, so box and picture cannot disagree.
void PreviewWindow::SetActualSize(bool actual) { actualSize_->setChecked(actual); }

void PreviewWindow::showPicture() {
  if (original_.isNull()) {
    picture_->clear();
    return;
  }
  // Fitted, the picture never asks for more room than the area has, so no
  // scroll bars come and take room from it; 1:1 it scrolls.
  const bool actual = actualSize_->isChecked();
  // Ignored drops the pixmap's size hint, letting the label shrink with the viewport; Preferred
  // keeps it, so scroll bars appear at 1:1.
  picture_->setSizePolicy(actual ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                          actual ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  // The viewport's size as if no scroll bars were there, so bars left from a 1:1 view don't shrink
  // the fit.
  const QSize room = pictureArea_->maximumViewportSize();
  const bool fits = original_.width() <= room.width() && original_.height() <= room.height();
  // Small pictures are not enlarged, and an area without size gets the full picture, not one
  // scaled to nothing.
  if (actual || fits || room.isEmpty()) {
    picture_->setPixmap(original_);
    return;
  }
  // 1920 by 1390 in a room of 800 by 560 becomes 773 by 560.
  picture_->setPixmap(original_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QSize PreviewWindow::ShownPictureSize() const { return picture_->pixmap().size(); }

void PreviewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!actualSize_->isChecked()) showPicture();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (!original_.isNull() && (event->key() == Qt::Key_1 || event->key() == Qt::Key_0)) {
    SetActualSize(event->key() == Qt::Key_1);
    return;
  }
  QWidget::keyPressEvent(event);
}

QString PreviewWindow::ShownText() const {
  // Asks the page on show, since the other editor may still hold an earlier file's text.
  if (pages_->currentWidget() == text_) return text_->toPlainText();
  if (pages_->currentWidget() == hex_) return hex_->toPlainText();
  return QString();
}
