/*
 * Asks for an image through the replaceable platform dialogs and returns the file's bytes as
 * Base64. A missing picker, an unreadable file and an exception while reading or encoding are each
 * logged as a warning and give none. Only a cancelled dialog gives none without a log line.
 */
#include "app/platform/image_picker.h"

#include <QFile>
#include <QtDebug>

#include <exception>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"

namespace motors {

namespace {

void logFailure(const QString& error) { qWarning("pickImageBase64 failed: %s", qUtf8Printable(error)); }

}  // namespace

std::optional<std::string> pickImageBase64(QWidget* parent, bool camera) {
  try {
    const auto& open = platformDialogs().openImage;
    if (!open) {
      logFailure(QStringLiteral("no image picker"));
      return std::nullopt;
    }
    const QString path = open(parent, camera ? t("Take photo") : t("Choose image"));
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      logFailure(path + QStringLiteral(": ") + file.errorString());
      return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll reports no failure of its own, so a failed read is caught by checking the file's
    // error state afterwards.
    if (file.error() != QFileDevice::NoError) {
      logFailure(path + QStringLiteral(": ") + file.errorString());
      return std::nullopt;
    }
    return bytes.toBase64().toStdString();
  } catch (const std::exception& e) {
    // A huge file may not fit in memory twice over (bytes and text).
    logFailure(QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

}  // namespace motors
