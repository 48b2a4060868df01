/*
 * Builds the paper as an A4 text document, asks the system print dialog for a printer and prints
 * only when the dialog is confirmed; a missing record stops with a message before any dialog
 * appears.
 */
#include "app/papers/paper_print.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/widgets/message_bar.h"

namespace motors {

bool printPaper(QWidget* parent, const MotorStore& store, PaperKind kind, int64_t id) {
  QTextDocument doc;
  QString error;
  if (!buildPaperDocument(store, kind, id, PaperWidth::A4, doc, &error)) {
    showMessage(parent, error);
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(paperPageLayout(PaperWidth::A4));
  QString name = paperFileName(store, kind, id);
  if (name.endsWith(QLatin1String(".pdf"))) name.chop(4);
  preparePrintDialog(printer, name);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(t("Print"));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Laid out only after exec(), since the user may change the printer or page in the dialog.
  layOutForDevice(doc, printer);
  doc.print(&printer);
  return true;
}

}  // namespace motors
