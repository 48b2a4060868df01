#include "app/platform/dialogs.h"

#include <QDir>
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

PlatformDialogs makeDefaults() {
  PlatformDialogs d;
  d.saveFile = [](QWidget* parent, const QString& title, const QString& proposedName) {
    return QFileDialog::getSaveFileName(parent, title, QDir(documentsDir()).filePath(proposedName),
                                        QStringLiteral("JSON (*.json)"));
  };
  d.openFile = [](QWidget* parent, const QString& title, const QString& extension) {
    return QFileDialog::getOpenFileName(parent, title, documentsDir(),
                                        QStringLiteral("%1 (*.%1)").arg(extension));
  };
  d.confirm = [](QWidget* parent, const QString& title, const QString& text, const QString& noText,
                 const QString& yesText) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    QPushButton* no = box.addButton(noText, QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(yesText, QMessageBox::AcceptRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
  };
  d.openImage = [](QWidget* parent, const QString& title) {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileDialog::getOpenFileName(parent, title, pictures.isEmpty() ? documentsDir() : pictures,
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
  };
  return d;
}

}  // namespace

PlatformDialogs& platformDialogs() {
  static PlatformDialogs dialogs = makeDefaults();
  return dialogs;
}

}  // namespace motors
