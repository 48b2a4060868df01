// Where saving and printing start, and the names they propose.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/platform/dialogs.h"

namespace motors {
namespace {

// Checks the folder and file names that saving and printing start from. unusedFileName proposes a
// name not yet present in a folder, adding a counter in parentheses when the plain name is taken.
// documentsFolder and dialogStartFolder resolve to a Documents folder under HOME, created when
// missing. preparePrintDialog makes that folder the current directory and gives the printer a
// document name that avoids an existing PDF.
TEST(Dialogs, APrintedPaperNeverTakesTheNameOfTheLastOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  // With nothing in the folder, the base name and extension are simply joined.
  EXPECT_EQ(unusedFileName(folder, "vehicle-3-custody-note", "pdf"), "vehicle-3-custody-note.pdf");
  // With the plain name and the (2) name both taken, (3) is the first free one; the counter starts
  // at 2 for the first clash.
  for (const char* taken : {"vehicle-3-custody-note.pdf", "vehicle-3-custody-note (2).pdf"}) {
    QFile f(QDir(folder).filePath(taken));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(unusedFileName(folder, "vehicle-3-custody-note", "pdf"), "vehicle-3-custody-note (3).pdf");
  // A different base name ignores the other name's copies.
  EXPECT_EQ(unusedFileName(folder, "vehicle-4-custody-note", "pdf"), "vehicle-4-custody-note.pdf");
}

TEST(Dialogs, SavingAndPrintingStartInDocumentsMadeWhenMissing) {
#ifdef _WIN32
  GTEST_SKIP() << "moves the user's folders through HOME and XDG_CONFIG_HOME, which Windows does not read";
#endif
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // HOME and XDG_CONFIG_HOME are pointed into the temporary folder, so Documents resolves to a
  // folder that does not yet exist; the old values are put back at the end.
  const QByteArray oldHome = qgetenv("HOME");
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  const QString docs = QDir(home.path()).filePath("Documents");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toUtf8());
  const QString oldCurrent = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(home.path()));  // as if started from any other folder

  ASSERT_FALSE(QDir(docs).exists());
  EXPECT_EQ(documentsFolder(), docs);
  EXPECT_TRUE(QDir(documentsFolder()).exists());
  EXPECT_EQ(dialogStartFolder(), documentsFolder());

  QPrinter printer;
  preparePrintDialog(printer, "JOB-0001-bill");
  // canonicalPath is compared because the current path may come back with links resolved.
  EXPECT_EQ(QDir::currentPath(), QDir(documentsFolder()).canonicalPath());
  EXPECT_EQ(printer.docName(), "JOB-0001-bill");
  QFile last(QDir(documentsFolder()).filePath("JOB-0001-bill.pdf"));
  ASSERT_TRUE(last.open(QIODevice::WriteOnly));
  last.close();
  // Once a PDF with the proposed name exists, the next print proposes the (2) name, given without
  // the extension.
  preparePrintDialog(printer, "JOB-0001-bill");
  EXPECT_EQ(printer.docName(), "JOB-0001-bill (2)");

  QDir::setCurrent(oldCurrent);
  qputenv("HOME", oldHome);
  // An unset variable reads back empty, so an empty old value is restored by unsetting it.
  if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", oldConfig);
}

}  // namespace
}  // namespace motors
