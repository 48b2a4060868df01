#include "app/platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace motors {

namespace {

QString documentsDir() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return dir.isEmpty() ? QDir::homePath() : dir;
}

// Remembers the folder of the last backup saved or opened, for the next dialog.
QString& lastFolder() {
  static QString folder;
  return folder;
}

QString startFolder() { return lastFolder().isEmpty() ? documentsDir() : lastFolder(); }

QString remember(const QString& path) {
  if (!path.isEmpty()) lastFolder() = QFileInfo(path).absolutePath();
  return path;
}

PlatformDialogs makeDefaults() {
  PlatformDialogs d;
  d.saveFile = [](QWidget* parent, const QString& title, const QString& proposedName) {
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
    safe->setAutoDefault(false);
  }
  if (consequential) {
    consequential->setProperty("hudVariant", QStringLiteral("danger"));
    consequential->setAutoDefault(false);
  }
  for (QPushButton* b : {safe, consequential}) {
    if (!b) continue;
    b->style()->unpolish(b);
    b->style()->polish(b);
  }
}

QString dialogStartFolder() { return startFolder(); }

PlatformDialogs& platformDialogs() {
  static PlatformDialogs dialogs = makeDefaults();
  return dialogs;
}

}  // namespace motors
