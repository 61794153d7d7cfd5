/*
 * Makes small sample files carrying metadata the caller chooses, so that a test knows which title,
 * date or artist to expect. The JPEG and PDF are drawn in the process by Qt; tagging, sound and
 * packing go to outside programs through Run, with paths and values passed through Quoted. The
 * package builders write their parts with WriteText into a scratch folder beside the target, zip
 * them and delete the folder, so two builds of one kind must not run at once in the same folder.
 * Callers ask MissingProgram first and check the bool a builder returns.
 */
#pragma once

// Files with metadata, made by the programs that write such files: Qt's
// JPEG and PDF writers, exiv2 for EXIF, sox and metaflac for FLAC, zip for
// office and OpenDocument packages.

#include <stdlib.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <fstream>
#include <string>

namespace realfiles {

// Single-quoted for sh, any bytes allowed.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The parentheses make the redirection cover the whole command, including lists joined with &&.
// Any exit status but 0 gives false, and so does a shell that could not be started.
inline bool Run(const std::string& command) {
  return std::system(("( " + command + " ) >/dev/null 2>&1").c_str()) == 0;
}

// The programs the files are made with; "" when all are there.
inline std::string MissingProgram() {
  for (const char* program : {"exiv2", "sox", "metaflac", "zip"})
    if (!Run(std::string("command -v ") + program)) return program;
  return {};
}

// The stream is closed when the statement ends, so a program run next reads the complete file.
// Binary mode keeps the bytes as given.
inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool Jpeg(const std::string& path, const std::string& exifDate, const std::string& camera) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(30, 90, 140));
  if (!image.save(QString::fromStdString(path), "JPG")) return false;
  // exiv2 edits the saved image in place, hence the save first. Each -M takes one whole modify
  // command, spaces included, so the command is quoted as a unit.
  return Run("exiv2 -M" + Quoted("set Exif.Photo.DateTimeOriginal Ascii " + exifDate) + " -M" +
             Quoted("set Exif.Image.Model Ascii " + camera) + " " + Quoted(path));
}

// With -n sox needs no input and synthesises the sound: 0.2 s at 8000 Hz is 1600 mono samples. It
// picks the format by the extension, so the path must end in .flac. Without --no-utf8-convert,
// metaflac would convert the tags from the locale's charset, and UTF-8 names could change under a
// C locale.
inline bool Flac(const std::string& path, const std::string& artist, const std::string& title) {
  return Run("sox -n -r 8000 -c 1 " + Quoted(path) + " synth 0.2 sine 440") &&
         Run("metaflac --no-utf8-convert --set-tag=" + Quoted("ARTIST=" + artist) +
             " --set-tag=" + Quoted("TITLE=" + title) + " " + Quoted(path));
}

inline bool Pdf(const std::string& path, const std::string& title) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setTitle(QString::fromUtf8(title.c_str()));
  QPainter painter(&writer);
  painter.drawRect(100, 100, 2000, 1000);
  // Ending the painter completes the document. It returns false when painting never began, for
  // instance because the path could not be opened.
  return painter.end();
}

// Enough for text between tags, not for attribute values, since quotes stay as they are: "Salt &
// <Tide" becomes "Salt &amp; &lt;Tide". Working by bytes is fine for UTF-8, whose multibyte
// characters contain neither sign.
inline std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

// A word-processing package with its title in docProps/core.xml.
inline bool Docx(const std::string& path, const std::string& title) {
  // The path must be absolute: zip runs after a cd into this folder and would resolve a relative
  // one from there.
  const std::filesystem::path parts = std::filesystem::path(path).parent_path() / ".docx-parts";
  std::filesystem::create_directories(parts / "_rels");
  std::filesystem::create_directories(parts / "word");
  std::filesystem::create_directories(parts / "docProps");
  WriteText(parts / "[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "</Types>");
  WriteText(parts / "_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>");
  WriteText(parts / "word/document.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>Quay"
            "</w:t></w:r></w:p></w:body></w:document>");
  WriteText(parts / "docProps/core.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cp:coreProperties "
            "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
                XmlEscaped(title) + "</dc:title><dc:creator>Harbour Office</dc:creator></cp:coreProperties>");
  // The quotes keep sh from reading the brackets as a pattern. zip updates an archive that already
  // exists instead of starting afresh, so use a new path for each file.
  const bool made = Run("cd " + Quoted(parts.string()) + " && zip -X -r " + Quoted(path) +
                        " '[Content_Types].xml' _rels word docProps");
  // Removed whether zip succeeded or not, so a test that walks the folder meets only the finished
  // package.
  std::filesystem::remove_all(parts);
  return made;
}

// An OpenDocument text with its title in meta.xml ("mimetype" first, stored).
inline bool Odt(const std::string& path, const std::string& title) {
  const std::filesystem::path parts = std::filesystem::path(path).parent_path() / ".odt-parts";
  std::filesystem::create_directories(parts / "META-INF");
  // No newline at the end: the entry must hold the media type and nothing else.
  WriteText(parts / "mimetype", "application/vnd.oasis.opendocument.text");
  WriteText(parts / "META-INF/manifest.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
            "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
            "</manifest:manifest>");
  WriteText(parts / "content.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>");
  WriteText(parts / "meta.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta><dc:title>" +
                XmlEscaped(title) + "</dc:title></office:meta></office:document-meta>");
  // Two calls, because -0 applies to everything a call adds: the first creates the archive with
  // the uncompressed mimetype, the second appends the rest behind it. As in Docx, the path must be
  // absolute and new.
  const bool made = Run("cd " + Quoted(parts.string()) + " && zip -X -0 " + Quoted(path) + " mimetype && zip -X -r " +
                        Quoted(path) + " META-INF content.xml meta.xml");
  std::filesystem::remove_all(parts);
  return made;
}

// The title goes in unescaped, so a caller can pass entities such as &amp; and must escape a plain
// "<" itself. The upper-case tag and the line breaks around the title ask a reader to ignore case
// and trim white space.
inline void Html(const std::string& path, const std::string& title) {
  WriteText(path, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<TITLE>\n  " + title +
                      "\n</TITLE></head><body><p>Tide tables</p></body></html>\n");
}

}  // namespace realfiles
