#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_export.h"

class QPageLayout;
class QPagedPaintDevice;
class QTextDocument;

namespace motors {

class MotorStore;

// The papers a shop hands over: the job card bill, the sale receipt with its
// delivery note, the custody note and the purchase order. Each carries the
// shop's name, logo, address, phone and GSTIN, is written in the app's
// language, and prints through the system print dialog or to a PDF file.
enum class PaperKind { JobBill, SaleReceipt, CustodyNote, PurchaseOrder };
// A4, or the narrow roll of an 80 mm receipt printer.
enum class PaperWidth { A4, Roll80mm };

// "job", "sale", "custody", "po" and back.
APP_EXPORT std::optional<PaperKind> paperKindFromName(const QString& name);

// The paper of the record with that id, laid out for the width; none (with a
// message in error) when there is no such record.
APP_EXPORT std::optional<QString> paperHtml(const MotorStore& store, PaperKind kind, int64_t id, PaperWidth width,
                                            QString* error);

// Writes the paper as a PDF file. False with a message when the record is
// missing or the file cannot be written.
APP_EXPORT bool writePaperPdf(const MotorStore& store, PaperKind kind, int64_t id, PaperWidth width,
                              const QString& path, QString* error);

// The paper as a text document ready to print (the shop's logo included), and
// the page it is laid out on.
APP_EXPORT bool buildPaperDocument(const MotorStore& store, PaperKind kind, int64_t id, PaperWidth width,
                                   QTextDocument& doc, QString* error);
APP_EXPORT QPageLayout paperPageLayout(PaperWidth width);
// Lays the document out on the device's pages (call after the device's page layout is set).
APP_EXPORT void layOutForDevice(QTextDocument& doc, QPagedPaintDevice& device);

// A short file name for the paper: "JOB-0003-bill.pdf", "sale-12-receipt.pdf", ...
APP_EXPORT QString paperFileName(const MotorStore& store, PaperKind kind, int64_t id);

// A payment mode as the counter reads it ("upi" -> "UPI", "bank" -> "Bank
// transfer"), translated; an unknown mode as it is stored.
APP_EXPORT QString payModeText(const std::string& mode);

}  // namespace motors
