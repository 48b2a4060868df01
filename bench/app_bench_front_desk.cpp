// The front desk pages on shop S: from choosing "Customer care", "Calendar"
// or "Enquiries" in the overflow menu until the page's first frame.

#include "app_bench_support.h"

namespace {

using motors::bench::PaintCounter;
using motors::bench::seconds;
using motors::bench::settle;
using motors::bench::ShopSize;
using motors::bench::shopDocument;
using motors::bench::ShopWindow;
using motors::bench::waitForPaint;

void openPage(benchmark::State& state, const char* action, const char* page) {
  shopDocument(ShopSize::S);  // made once, outside the measurement
  for (auto _ : state) {
    ShopWindow shop;
    settle();
    if (!shop.ready()) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    PaintCounter paints{QString::fromLatin1(page)};
    const auto start = std::chrono::steady_clock::now();
    shop.shell().triggerOverflowAction(QString::fromLatin1(action));
    const bool drawn = waitForPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!drawn) {
      state.SkipWithError("the page was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}

void BM_CareOpen(benchmark::State& s) { openPage(s, "care", "care"); }
void BM_CalendarOpen(benchmark::State& s) { openPage(s, "calendar", "calendar"); }
void BM_EnquiriesOpen(benchmark::State& s) { openPage(s, "enquiries", "enquiries"); }
MOTORS_APP_BENCHMARK(BM_CareOpen)->Name("front_desk/open/care");
MOTORS_APP_BENCHMARK(BM_CalendarOpen)->Name("front_desk/open/calendar");
MOTORS_APP_BENCHMARK(BM_EnquiriesOpen)->Name("front_desk/open/enquiries");

}  // namespace
