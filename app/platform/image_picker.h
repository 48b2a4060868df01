#pragma once

#include <optional>
#include <string>

#include "app/app_export.h"

class QWidget;

namespace motors {

// Asks the user for one image and returns the chosen file's bytes, unchanged, as
// standard Base64 without line breaks. None when the user cancels or the file
// cannot be read (the error goes to the debug log). camera asks for a new photo;
// a desktop has no camera to drive, so both ways offer the image file chooser.
APP_EXPORT std::optional<std::string> pickImageBase64(QWidget* parent, bool camera);

}  // namespace motors
