#pragma once

#include <QImage>
#include <QString>

#include <optional>

#include "app/app_export.h"

namespace motors {

class MotorStore;

// The UPI payment link for an amount due on a bill, paid to the shop's UPI ID
// in the shop's name; empty when the shop has no UPI ID or nothing is due.
APP_EXPORT QString upiLinkFor(const MotorStore& store, double rupees, const QString& bill);

// Whether this build draws QR codes (the Windows kit has no QR library).
APP_EXPORT bool qrCodesAvailable();
// The text as a QR code, black modules on white with the standard quiet zone,
// each module `scale` pixels; none when the text does not fit or there is no
// QR library in this build.
APP_EXPORT std::optional<QImage> qrImage(const QString& text, int scale);

// "Scan to pay ₹ 12,500", translated.
APP_EXPORT QString scanToPayText(double rupees);

}  // namespace motors
