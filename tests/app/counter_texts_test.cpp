// What the counter reads on its papers: names, never the codes the records keep.
#include <gtest/gtest.h>

#include <memory>

#include "app/papers/shop_papers.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// The receipt must name every payment mode and the fuel as people read them, never the codes the
// records keep.
TEST(SaleReceipt, ShowsThePaymentModeAndFuelByName) {
  auto prefs = std::make_shared<MemoryPreferences>();
  MotorStore store;
  store.init(prefs);
  Vehicle car;
  car.make = "Maruti";
  car.model = "Swift";
  car.fuel = "petrol";
  const int64_t carId = store.addVehicle(car).id;
  Sale sale;
  sale.buyerName = "Ram Kumar";
  sale.salePrice = 450000;
  // Nothing is taken with the sale, so the receipt lists only the four mode payments.
  auto sold = store.sellVehicle(carId, sale, 0);
  ASSERT_TRUE(sold);
  const struct {
    const char* mode;
    const char* shown;
  } modes[] = {{"upi", "UPI"}, {"bank", "Bank transfer"}, {"cash", "Cash"}, {"finance", "Finance"}};
  for (const auto& m : modes) {
    Payment p;
    p.vehicleId = carId;
    p.amount = 1000;
    p.mode = m.mode;
    store.addPayment(p);
  }
  QString error;
  const auto html = paperHtml(store, PaperKind::SaleReceipt, sold->id, PaperWidth::A4, &error);
  ASSERT_TRUE(html) << error.toStdString();
  for (const auto& m : modes) EXPECT_TRUE(html->contains(QString::fromLatin1(m.shown))) << m.shown;
  EXPECT_TRUE(html->contains(QStringLiteral("Petrol")));
  // "Upi" would be the code merely capitalised; the receipt must use "UPI".
  EXPECT_FALSE(html->contains(QStringLiteral("Upi")));
  // The code may not appear as the whole text of an element.
  EXPECT_FALSE(html->contains(QStringLiteral(">petrol<")));
}

}  // namespace
}  // namespace motors
