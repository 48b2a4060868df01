#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/app_export.h"

class QPrinter;
class QPushButton;
class QWidget;

namespace motors {

// The platform dialogs the app asks through. Tests replace them; by default
// they are Qt's file dialogs and a message box.
struct APP_EXPORT PlatformDialogs {
  // A file to save to, proposing a name; empty when cancelled.
  std::function<QString(QWidget* parent, const QString& title, const QString& proposedName)> saveFile;
  // One existing file with the given extension; empty when cancelled.
  std::function<QString(QWidget* parent, const QString& title, const QString& extension)> openFile;
  // A yes/no question with the given button texts; false when dismissed. The
  // safe "no" is the plain, default choice; "yes" is marked as the one that acts.
  std::function<bool(QWidget* parent, const QString& title, const QString& text, const QString& noText,
                     const QString& yesText)>
      confirm;
  // An image file to pick (the camera is not offered on the desktop); empty when cancelled.
  std::function<QString(QWidget* parent, const QString& title)> openImage;
  // A folder to write files into; empty when cancelled.
  std::function<QString(QWidget* parent, const QString& title)> chooseFolder;
};

APP_EXPORT PlatformDialogs& platformDialogs();

// Styles the two answers of a confirmation of the app's own: the safe choice
// plain, the one that replaces or removes something in the danger colour.
APP_EXPORT void markConfirmButtons(QPushButton* safe, QPushButton* consequential);

// Where the file dialogs open: the folder used last, else the user's Documents.
APP_EXPORT QString dialogStartFolder();

// The user's Documents folder, made when missing (the home folder when the
// system names none or it cannot be made).
APP_EXPORT QString documentsFolder();
// base + "." + extension when no file in folder has that name, else the first
// free of "base (2).extension", "base (3).extension", ...
APP_EXPORT QString unusedFileName(const QString& folder, const QString& base, const QString& extension);
// Before a print dialog opens: printing into a PDF file is offered in
// Documents under a name no earlier paper has, never over the last one and
// never in whatever folder the program was started from.
APP_EXPORT void preparePrintDialog(QPrinter& printer, const QString& baseName);

}  // namespace motors
