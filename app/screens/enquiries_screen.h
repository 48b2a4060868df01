#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

class QPushButton;

namespace motors {

class FormSheet;

// An enquiry taken by hand (a phone call, a walk-in): name, contact, the
// vehicle asked about, the message and where the lead came from.
APP_EXPORT FormSheet* openEnquiryForm(QWidget* screen, MotorStore& store);

// Whether any enquiry waits with the status "new" (the menu entry's marker).
APP_EXPORT bool hasNewEnquiries(const MotorStore& store);

// The enquiries from the online showroom and those taken at the counter, newest first, with where the leads
// came from. F5 (or the refresh button) asks the website for new ones.
class APP_EXPORT EnquiriesScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit EnquiriesScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  // What pulling the list down does: one exchange when linked, else nothing.
  void refresh();
  bool refreshing() const { return refreshing_; }
  QPushButton* addButton() const { return add_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QWidget* enquiryCard(const Enquiry& e, int index);

  ScreenContext& ctx_;
  QPushButton* add_ = nullptr;
  bool refreshing_ = false;
};

APP_EXPORT QWidget* createEnquiriesScreen(ScreenContext& ctx);

}  // namespace motors
