#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/app_export.h"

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

}  // namespace motors
