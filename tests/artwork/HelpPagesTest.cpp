/*
 * Crawls the built help pages from index.html as a browser would, checking that local links and
 * their anchors exist, and then that no page in the folder was left unreached. A second test
 * compares the built pages with the source tree when LQ_SOURCE_DIR names it. Pages are searched
 * with regular expressions, not an HTML parser.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "tests/artwork/ArtworkFixture.h"

using namespace artwork_test;

namespace {

QString helpDir() { return resource("HelpFiles"); }

QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList attributeValues(const QString& html, const QString& attribute) {
  QStringList values;
  // Matches double-quoted values only, so a link in single quotes or without quotes goes unseen.
  // The captured value excludes the quotes.
  const QRegularExpression re(QString("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute),
                              QRegularExpression::CaseInsensitiveOption);
  for (auto it = re.globalMatch(html); it.hasNext();) values << it.next().captured(1);
  return values;
}

bool isExternal(const QString& link) {
  const QString scheme = QUrl(link).scheme().toLower();
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace

TEST(HelpPages, EveryLinkFromTheIndexResolves) {
  const QString index = QDir(helpDir()).filePath("index.html");
  ASSERT_TRUE(QFileInfo::exists(index)) << "no " << index.toStdString();

  // Canonical paths give each page one spelling, so "a.html" and "../HelpFiles/a.html" count as
  // the same page in visited.
  QStringList toVisit{QFileInfo(index).canonicalFilePath()};
  QSet<QString> visited;
  while (!toVisit.isEmpty()) {
    const QString page = toVisit.takeFirst();
    // Links are queued without a look at visited, so a page can wait here several times; skipping
    // it now is what ends the crawl when pages link to each other.
    if (visited.contains(page)) continue;
    visited.insert(page);
    const QString html = readText(page);
    SCOPED_TRACE(QFileInfo(page).fileName().toStdString());
    EXPECT_TRUE(html.contains("<title>", Qt::CaseInsensitive));

    for (const QString& link : attributeValues(html, "href") + attributeValues(html, "src")) {
      if (isExternal(link)) continue;
      const QString file = link.section('#', 0, 0);
      const QString fragment = link.section('#', 1);
      // "a.html#b" splits into file "a.html" and fragment "b", resolved against the folder of the
      // current page; "#b" has no file part and points into the page itself.
      const QString target = file.isEmpty() ? page : QFileInfo(page).dir().filePath(file);
      ASSERT_TRUE(QFileInfo::exists(target)) << "broken link " << link.toStdString();
      if (!fragment.isEmpty()) {
        EXPECT_TRUE(attributeValues(readText(target), "id").contains(fragment))
            << "no anchor for " << link.toStdString();
      }
      // Other targets, such as pictures, only have to exist.
      if (target.endsWith(".html")) toVisit << QFileInfo(target).canonicalFilePath();
    }
  }

  // Every page the build copied can be reached from the index.
  for (const QFileInfo& f : QDir(helpDir()).entryInfoList({"*.html"}, QDir::Files))
    EXPECT_TRUE(visited.contains(f.canonicalFilePath())) << f.fileName().toStdString() << " is not linked";
}

TEST(HelpPages, TheBuildCopiesEveryPageOfTheSourceTree) {
  const char* source = std::getenv("LQ_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "LQ_SOURCE_DIR is not set";
  const QDir sourceHelp(QDir(QString::fromLocal8Bit(source)).filePath("Resources/HelpFiles"));
  const QStringList pages = sourceHelp.entryList(QDir::Files);
  ASSERT_FALSE(pages.isEmpty());
  for (const QString& page : pages) {
    EXPECT_EQ(readText(QDir(helpDir()).filePath(page)), readText(sourceHelp.filePath(page))) << page.toStdString();
  }
}
