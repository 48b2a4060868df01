/*
 * Supplies the default platform dialogs (Qt file dialogs and a message box) and helpers for where
 * files are proposed and how confirmation buttons look. The save, open and folder dialogs start in
 * the folder last chosen, kept in one process-wide string, else in Documents. The image dialog
 * starts in Pictures and does not change that folder. platformDialogs builds the defaults on its
 * first call and returns a mutable reference, so single members can be swapped.
 */
#include "app/platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>

namespace motors {

namespace {

QString documentsDir() { return documentsFolder(); }

// Remembers the folder of the last backup saved or opened, for the next dialog.
QString& lastFolder() {
  static QString folder;
  return folder;
}

QString startFolder() { return lastFolder().isEmpty() ? documentsDir() : lastFolder(); }

QString remember(const QString& path) {
  // Only a chosen path moves the remembered folder; a cancelled dialog returns empty and leaves it
  // as it was.
  if (!path.isEmpty()) lastFolder() = QFileInfo(path).absolutePath();
  return path;
}

PlatformDialogs makeDefaults() {
  PlatformDialogs d;
  d.saveFile = [](QWidget* parent, const QString& title, const QString& proposedName) {
    // The proposed name is joined to the start folder, so the dialog opens there with the name
    // filled in.
    return remember(QFileDialog::getSaveFileName(parent, title, QDir(startFolder()).filePath(proposedName),
                                                 QStringLiteral("JSON (*.json)")));
  };
  d.openFile = [](QWidget* parent, const QString& title, const QString& extension) {
    return remember(QFileDialog::getOpenFileName(parent, title, startFolder(),
                                                 QStringLiteral("%1 (*.%1)").arg(extension)));
  };
  d.confirm = [](QWidget* parent, const QString& title, const QString& text, const QString& noText,
                 const QString& yesText) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    QPushButton* no = box.addButton(noText, QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(yesText, QMessageBox::DestructiveRole);
    markConfirmButtons(no, yes);
    // Every question here replaces, removes or hands over something: Enter and
    // Esc both keep things as they are.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Any outcome other than pressing yes, including closing the window, returns false.
    return box.clickedButton() == yes;
  };
  d.openImage = [](QWidget* parent, const QString& title) {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileDialog::getOpenFileName(parent, title, pictures.isEmpty() ? documentsDir() : pictures,
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
  };
  d.chooseFolder = [](QWidget* parent, const QString& title) {
    const QString dir = QFileDialog::getExistingDirectory(parent, title, startFolder());
    if (!dir.isEmpty()) lastFolder() = dir;
    return dir;
  };
  return d;
}

}  // namespace

void markConfirmButtons(QPushButton* safe, QPushButton* consequential) {
  if (safe) {
    safe->setProperty("hudVariant", QStringLiteral("outlined"));
    // With auto-default off, a focused button does not become the Enter target, so the box's
    // chosen default stays in charge.
    safe->setAutoDefault(false);
  }
  if (consequential) {
    consequential->setProperty("hudVariant", QStringLiteral("danger"));
    consequential->setAutoDefault(false);
  }
  for (QPushButton* b : {safe, consequential}) {
    if (!b) continue;
    // Re-polishing makes a style sheet keyed on the hudVariant property pick up the new value.
    b->style()->unpolish(b);
    b->style()->polish(b);
  }
}

QString dialogStartFolder() { return startFolder(); }

QString documentsFolder() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // A fresh account may have no Documents yet: the dialogs would fall back on
  // wherever the program was started.
  if (dir.isEmpty() || !QDir().mkpath(dir)) return QDir::homePath();
  return dir;
}

QString unusedFileName(const QString& folder, const QString& base, const QString& extension) {
  const QDir dir(folder);
  QString name = base + QLatin1Char('.') + extension;
  // With "bill.pdf" and "bill (2).pdf" taken, n reaches 3 and "bill (3).pdf" is returned.
  for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(extension);
  return name;
}

void preparePrintDialog(QPrinter& printer, const QString& baseName) {
  const QString folder = documentsFolder();
  // The print dialog proposes "<working folder>/<document name>.pdf" for a PDF.
  QDir::setCurrent(folder);
  const QString file = unusedFileName(folder, baseName, QStringLiteral("pdf"));
  // Drops ".pdf" (four characters), because the dialog appends it to the document name itself.
  printer.setDocName(file.left(file.size() - 4));
}

PlatformDialogs& platformDialogs() {
  static PlatformDialogs dialogs = makeDefaults();
  return dialogs;
}

}  // namespace motors
