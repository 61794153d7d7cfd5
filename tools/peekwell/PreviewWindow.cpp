#include "tools/peekwell/PreviewWindow.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* readOnlyText() {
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

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header_);
  layout->addWidget(note_);
  layout->addWidget(pages_, 1);
  resize(820, 640);
}

void PreviewWindow::Show(const PreviewContent& content) {
  using Kind = PreviewContent::Kind;
  kind_ = content.kind;
  setWindowTitle(content.title.isEmpty() ? QStringLiteral("Peekwell") : content.title);
  header_->setText(content.title);
  note_->setText(content.note);
  note_->setVisible(!content.note.isEmpty());
  switch (content.kind) {
    case Kind::Picture:
    case Kind::PdfPage:
      picture_->setPixmap(QPixmap::fromImage(content.image));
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
  if (!isVisible()) show();
  raise();
  activateWindow();
}

QString PreviewWindow::ShownText() const {
  if (pages_->currentWidget() == text_) return text_->toPlainText();
  if (pages_->currentWidget() == hex_) return hex_->toPlainText();
  return QString();
}
