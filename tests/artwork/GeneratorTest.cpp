/*
 * Runs the artwork generator as a separate process and judges it by its exit code, its error
 * output and the files it leaves. One test fills two temporary folders and compares them with each
 * other and with the expected list of names; the other gives the generator a path that cannot
 * exist.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/artwork/ArtworkFixture.h"

using namespace artwork_test;

namespace {

struct GeneratorRun {
  int exitCode = -1;
  QByteArray errors;
};

GeneratorRun generateInto(const QString& folder) {
  QProcess generator;
  generator.start(LQ_ARTWORK_GENERATOR, {folder});
  // A start failure or a run past 60 seconds returns the default exitCode of -1, the same value a
  // crash gets below, so zero always means a normal, successful exit.
  if (!generator.waitForFinished(60000)) return {};
  return {generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1, generator.readAllStandardError()};
}

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// A rebuild must not change the application's files: the pictures and the
// sound come out byte for byte the same, and nothing beyond them is written.
TEST(Generator, WritesExactlyTheApplicationsFilesTheSameOnEveryRun) {
  QTemporaryDir first, second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  ASSERT_EQ(generateInto(first.path()).exitCode, 0);
  ASSERT_EQ(generateInto(second.path()).exitCode, 0);

  QStringList expected;
  for (const QString& f : everyPictureFile()) expected << f;
  expected << "EndGong.au";
  expected.sort();
  QStringList written = QDir(first.path()).entryList(QDir::Files, QDir::Name);
  // Sorted again so that both lists follow QStringList's own order, whatever order QDir::Name
  // gave.
  written.sort();
  EXPECT_EQ(written, expected);

  for (const QString& name : expected) {
    const QByteArray a = contents(QDir(first.path()).filePath(name));
    // contents() returns nothing for an unreadable file, so without this check two unreadable
    // files would compare as equal.
    EXPECT_FALSE(a.isEmpty()) << name.toStdString();
    EXPECT_EQ(a, contents(QDir(second.path()).filePath(name))) << name.toStdString() << " differs between runs";
  }
}

TEST(Generator, FailsTheBuildWhenItCannotWrite) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString blocker = QDir(dir.path()).filePath("not-a-folder");
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The parent of this path is a regular file, so the folder cannot be created, whatever rights
  // the user has.
  const GeneratorRun run = generateInto(QDir(blocker).filePath("Resources"));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_FALSE(run.errors.isEmpty());
}
