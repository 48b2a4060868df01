#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "app/app_export.h"
#include "app/papers/shop_papers.h"

class QWidget;

namespace motors {

class MotorsApp;

// What "Share on WhatsApp" sends: the paper to attach, the customer's number
// and a short message (the bill's summary and, when linked, the website link).
struct ShareTarget {
  PaperKind kind = PaperKind::JobBill;
  int64_t id = 0;
  QString phone;
  QString message;
};

APP_EXPORT std::optional<ShareTarget> shareTargetForJob(const MotorsApp& app, int64_t jobId);
APP_EXPORT std::optional<ShareTarget> shareTargetForSale(const MotorsApp& app, int64_t saleId);
// A payment is shared with its sale's receipt.
APP_EXPORT std::optional<ShareTarget> shareTargetForPayment(const MotorsApp& app, int64_t paymentId);

// Where shared papers are saved: "Vehicles papers" in the user's Documents.
APP_EXPORT QString sharedPapersFolder();

// Saves the paper as a PDF in the shared papers folder and shows the folder in
// the file manager (so it can be attached), then opens the chat with the
// message. Says what happened in the message bar; false when nothing was saved.
APP_EXPORT bool sharePaper(QWidget* screen, const MotorsApp& app, const ShareTarget& target);

}  // namespace motors
