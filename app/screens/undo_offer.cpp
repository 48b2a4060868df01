/*
 * Offers Undo in the message bar after a removal: the removed records are held until the bar's
 * callback hands them back to the store, and a failed undo is reported only if the screen still
 * exists.
 */
#include "app/screens/undo_offer.h"

#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/widgets/message_bar.h"
#include "core/store/motor_store.h"

namespace motors {

void offerUndo(QWidget* screen, MotorStore& store, Removal removal, const QString& text) {
  if (removal.empty()) return;
  QPointer<QWidget> self(screen);
  // The Removal moves into a shared pointer so that the copyable callback can carry it. The store
  // is captured by reference and must outlive the bar.
  auto taken = std::make_shared<const Removal>(std::move(removal));
  MessageBar::show(
      screen, text, t("Undo"),
      [self, &store, taken] {
        if (!store.undoRemoval(*taken) && self)
          showMessage(self, t("Could not undo: a new record has taken its number meanwhile."));
      },
      MessageBar::kUndoMs);
}

}  // namespace motors
