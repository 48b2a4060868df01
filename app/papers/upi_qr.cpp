/*
 * Builds the UPI payment link for an amount due and draws text as a QR code image for the printed
 * papers. upiLinkFor gives an empty link when the shop has no UPI ID or showsAmount rejects the
 * amount, so a caller can test the link before asking qrImage for a picture. QR drawing exists
 * only when the build defines MOTORS_HAVE_QRENCODE; otherwise qrCodesAvailable is false and
 * qrImage always gives none.
 */
#include "app/papers/upi_qr.h"

#include <QPainter>

#include "app/i18n/i18n.h"
#include "core/figures/accounts.h"
#include "core/format/format.h"
#include "core/payments/upi.h"
#include "core/store/motor_store.h"

#ifdef MOTORS_HAVE_QRENCODE
#include <qrencode.h>
#endif

namespace motors {

QString upiLinkFor(const MotorStore& store, double rupees, const QString& bill) {
  if (store.shopUpiId().empty() || !showsAmount(rupees)) return {};
  const std::string name = store.shopName().empty() ? t("Vehicles").toStdString() : store.shopName();
  return QString::fromStdString(upiPayLink(store.shopUpiId(), name, rupees, bill.toStdString()));
}

bool qrCodesAvailable() {
#ifdef MOTORS_HAVE_QRENCODE
  return true;
#else
  return false;
#endif
}

std::optional<QImage> qrImage(const QString& text, int scale) {
#ifdef MOTORS_HAVE_QRENCODE
  if (scale < 1) scale = 1;
  const QByteArray bytes = text.toUtf8();
  // Medium error correction: a slightly smudged print still scans.
  QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
  if (!code) return std::nullopt;
  constexpr int kQuiet = 4;  // modules of white around the code, as scanners expect
  // Side in pixels, quiet zone on both sides: a 25-module code at scale 3 gives (25 + 2 * 4) * 3 =
  // 99.
  const int side = (code->width + 2 * kQuiet) * scale;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    for (int y = 0; y < code->width; ++y)
      for (int x = 0; x < code->width; ++x)
        if (code->data[y * code->width + x] & 1)
          p.fillRect((x + kQuiet) * scale, (y + kQuiet) * scale, scale, scale, Qt::black);
  }
  QRcode_free(code);
  return image;
#else
  (void)text;
  (void)scale;
  return std::nullopt;
#endif
}

QString scanToPayText(double rupees) { return t("Scan to pay %1").arg(QString::fromStdString(money(rupees))); }

}  // namespace motors
