#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// Whether any enquiry waits with the status "new" (the menu entry's marker).
APP_EXPORT bool hasNewEnquiries(const MotorStore& store);

// The enquiries from the online showroom, newest first, with where the leads
// came from. F5 (or the refresh button) asks the website for new ones.
class APP_EXPORT EnquiriesScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit EnquiriesScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  // What pulling the list down does: one exchange when linked, else nothing.
  void refresh();
  bool refreshing() const { return refreshing_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QWidget* enquiryCard(const Enquiry& e, int index);

  ScreenContext& ctx_;
  bool refreshing_ = false;
};

APP_EXPORT QWidget* createEnquiriesScreen(ScreenContext& ctx);

}  // namespace motors
