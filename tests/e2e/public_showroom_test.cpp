// The online showroom as customers meet it: its pages, its forms and the JSON calls behind them,
// and what the shop's devices receive from them.
#include "public_host_fixture.h"

#include <ctime>

namespace webhost_e2e {
namespace {

std::string dayFromToday(int days) {
  std::time_t t = std::time(nullptr) + days * 24 * 3600;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A shop with an open showroom: two listed vehicles (one featured), one unlisted, one listed but
// sold, a listed and an unlisted part, and a profile with a phone number.
class ShowroomTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    alice = std::make_unique<Device>(signedIn("alice", "alice pass"));
    ravi = std::make_unique<Device>(signedIn("ravi", "ravi pass"));

    Json v1 = vehicle("v1", 450000.0, true);
    v1["km"] = 45000;
    v1["fuel"] = "petrol";
    v1["deposit_amount"] = 5000.0;
    Json v2 = vehicle("v2", 1250000.0, true);
    v2["make"] = "Hyundai <Creta>";
    v2["featured"] = true;
    Json v3 = vehicle("v3", 300000.0, false);
    v3["make"] = "Unlisted";
    Json v4 = vehicle("v4", 200000.0, true);
    v4["status"] = "sold";
    Json p1{{"uid", "p1"}, {"name", "Brake pad set"}, {"sell_price", 1450.0}, {"public_on", true}};
    Json p2{{"uid", "p2"}, {"name", "Secret gasket"}, {"public_on", false}};
    Json profile{{"name", "Sharma Motors"}, {"tagline", "Trusted cars since 1998"},
                 {"phone", "98100 12345"}, {"address", "12 Ring Road, Karnal"}};
    Json answer = alice->sync({{"vehicle", {v1, v2, v3, v4}}, {"part", {p1, p2}}}, Json::array(), &profile);
    for (const char* uid : {"v1", "v2", "v4"}) {
      const Json* v = itemOf(answer, "vehicle", uid);
      ASSERT_NE(v, nullptr) << answer.dump();
      tokens[uid] = (*v)["public_token"].get<std::string>();
    }
    for (const char* uid : {"ph1", "ph2"}) {
      Answer up = alice->post("/api/v1/motors/photo", {{"uid", uid}, {"vehicle_uid", "v1"},
                                                      {"data", webhost::base64Encode(kPng)},
                                                      {"sort_order", uid[2] == '1' ? 0 : 1}});
      ASSERT_EQ(up.status, 200) << up.raw;
    }
    Answer open = alice->post("/api/v1/motors/showroom", {{"on", true}});
    ASSERT_EQ(open.status, 200) << open.raw;
    std::string url = open.body["showroom"]["url"].get<std::string>();
    slug = url.substr(url.rfind('/') + 1);
    ASSERT_EQ(slug.size(), 24u) << url;
    ravi->sync();
  }

  // A browser or phone of its own, counted as its own client.
  Device visitor(const std::string& client) {
    Device d(port_);
    d.client = client;
    return d;
  }

  Json enquiry(const std::string& kind, const std::string& vehicleUid) {
    Json e{{"shop", slug}, {"kind", kind}, {"name", "Meena"}, {"contact", "+91 98765-43210"}};
    if (!vehicleUid.empty()) e["vehicle_token"] = tokens[vehicleUid];
    return e;
  }
  Json appointment() {
    return Json{{"shop", slug}, {"kind", "service"}, {"name", "Arjun"}, {"contact", "09812345678"},
                {"vehicle", "Honda City HR26 AB 1234"}, {"need", "puc"},
                {"pref_date", dayFromToday(3)}, {"slot", "evening"}, {"src", "whatsapp"}};
  }

  std::unique_ptr<Device> alice, ravi;
  std::map<std::string, std::string> tokens;
  std::string slug;
};

TEST_F(ShowroomTest, PagesShowWhatTheShopListed) {
  Device phone = visitor("10.3.0.1");
  Answer shop = phone.get("/motors/s/" + slug + "?src=facebook");
  ASSERT_EQ(shop.status, 200) << shop.raw;
  EXPECT_TRUE(has(shop.contentType, "text/html"));
  const std::string& html = shop.raw;
  EXPECT_TRUE(has(html, "width=device-width"));
  EXPECT_FALSE(has(html, "<script"));
  for (const char* part : {"Sharma Motors", "Trusted cars since 1998", "12 Ring Road, Karnal",
                           "href=\"tel:9810012345\"", "href=\"https://wa.me/919810012345\"",
                           "\u20B94,50,000", "\u20B912,50,000", "45,000 km", "Petrol", "2019",
                           "Hyundai &lt;Creta&gt;"})
    EXPECT_TRUE(has(html, part)) << part;
  EXPECT_FALSE(has(html, "<Creta>")) << "shop texts are escaped";
  EXPECT_FALSE(has(html, "Unlisted"));
  EXPECT_LT(html.find("/motors/v/" + tokens["v2"]), html.find("/motors/v/" + tokens["v1"])) << "featured first";
  EXPECT_TRUE(has(html, "href=\"/motors/v/" + tokens["v1"] + "?src=facebook\"")) << "the lead source travels on";
  EXPECT_TRUE(has(html, "<img src=\"/motors/v/" + tokens["v1"] + "/photo/ph1\"")) << "the first photo";
  EXPECT_FALSE(has(html, "/photo/ph2"));
  EXPECT_TRUE(has(html, "/motors/parts/" + slug + "?src=facebook"));
  EXPECT_EQ(phone.get("/motors/v/" + tokens["v1"] + "/photo/ph1").raw, kPng);

  Answer page = phone.get("/motors/v/" + tokens["v1"] + "?src=instagram");
  ASSERT_EQ(page.status, 200);
  for (const std::string& part :
       {std::string("Ask about this vehicle"), std::string("Book it"), std::string("\u20B95,000"),
        std::string("/photo/ph1"), std::string("/photo/ph2"), std::string("action=\"/api/v1/public/enquiry\""),
        std::string("name=\"src\" value=\"instagram\""), "name=\"vehicle_token\" value=\"" + tokens["v1"] + "\"",
        std::string("name=\"website\""), std::string("type=\"tel\"")})
    EXPECT_TRUE(has(page.raw, part)) << part;
  Answer sold = phone.get("/motors/v/" + tokens["v4"]);
  ASSERT_EQ(sold.status, 200);
  EXPECT_TRUE(has(sold.raw, "Sold"));
  EXPECT_TRUE(has(sold.raw, "Ask about this vehicle"));
  EXPECT_FALSE(has(sold.raw, "value=\"booking\"")) << "a sold vehicle cannot be booked";

  Answer parts = phone.get("/motors/parts/" + slug);
  ASSERT_EQ(parts.status, 200);
  EXPECT_TRUE(has(parts.raw, "Brake pad set"));
  EXPECT_TRUE(has(parts.raw, "\u20B91,450"));
  EXPECT_TRUE(has(parts.raw, "name=\"part_uid\" value=\"p1\""));
  EXPECT_TRUE(has(parts.raw, ">Order</button>"));
  EXPECT_FALSE(has(parts.raw, "Secret gasket"));

  Answer book = phone.get("/motors/book/" + slug + "?kind=test_drive&vehicle=" + tokens["v1"]);
  ASSERT_EQ(book.status, 200);
  for (const char* part : {"Periodic service", "PUC (pollution) check", "RC / papers work", "Insurance renewal",
                           "<option value=\"test_drive\" selected>Test drive</option>", "Inspection",
                           "Morning", "Afternoon", "Evening", "value=\"2019 Maruti Swift\"",
                           "action=\"/api/v1/public/appointment\""})
    EXPECT_TRUE(has(book.raw, part)) << part;

  for (const std::string& path : {"/motors/v/" + std::string(32, 'a'), "/motors/s/" + std::string(24, 'b')}) {
    Answer none = phone.get(path);
    EXPECT_EQ(none.status, 404) << path;
  }
}

TEST_F(ShowroomTest, FormsAndCallsBecomeRecordsOfEveryDevice) {
  Device phone = visitor("10.4.0.1");
  Answer asked = phone.postForm("/api/v1/public/enquiry",
                                {{"shop", slug}, {"kind", "enquiry"}, {"vehicle_token", tokens["v1"]},
                                 {"name", "Kiran <b>"}, {"contact", "98765 43210"},
                                 {"message", "Is the price final?\nThanks"}, {"src", "Instagram"},
                                 {"website", ""}});
  ASSERT_EQ(asked.status, 200) << asked.raw;
  EXPECT_TRUE(has(asked.contentType, "text/html"));
  EXPECT_TRUE(has(asked.raw, "Thank you, Kiran &lt;b&gt;!"));

  Answer booked = phone.post("/api/v1/public/enquiry", enquiry("booking", "v1"));
  ASSERT_EQ(booked.status, 200) << booked.raw;
  EXPECT_EQ(booked.body, (Json{{"ok", true}}));
  Answer ordered = phone.postForm("/api/v1/public/enquiry", {{"shop", slug}, {"kind", "part_order"},
                                                             {"part_uid", "p1"}, {"name", "Ravi"},
                                                             {"contact", "9812300000"}, {"qty", "2"},
                                                             {"src", "google"}});
  ASSERT_EQ(ordered.status, 200) << ordered.raw;
  EXPECT_TRUE(has(ordered.raw, "Brake pad set"));
  Answer visit = phone.post("/api/v1/public/appointment", appointment());
  ASSERT_EQ(visit.status, 200) << visit.raw;

  // Every device of the shop receives them with its next exchange, the ones that made the shop's
  // records included; another shop receives nothing.
  for (Device* d : {alice.get(), ravi.get()}) {
    Json answer = d->sync();
    ASSERT_EQ(answer["records"]["enquiry"].size(), 3u) << answer.dump();
    std::map<std::string, Json> byKind;
    for (const auto& e : answer["records"]["enquiry"]) {
      EXPECT_EQ(e["status"], "new");
      EXPECT_TRUE(std::regex_match(e["uid"].get<std::string>(), std::regex("[0-9a-f]{16}")));
      EXPECT_TRUE(e.contains("updated_at"));
      EXPECT_FALSE(e.contains("public_token"));
      byKind[e["kind"].get<std::string>()] = e;
    }
    const Json& q = byKind["enquiry"];
    EXPECT_EQ(q["vehicle_uid"], "v1");
    EXPECT_EQ(q["name"], "Kiran <b>");
    EXPECT_EQ(q["contact"], "9876543210");
    EXPECT_EQ(q["message"], "Is the price final?\nThanks");
    EXPECT_EQ(q["lead_src"], "instagram");
    EXPECT_EQ(q["deposit_amount"], 0.0);
    const Json& b = byKind["booking"];
    EXPECT_EQ(b["vehicle_uid"], "v1");
    EXPECT_EQ(b["lead_src"], "direct");
    EXPECT_EQ(b["deposit_amount"], 5000.0);
    EXPECT_EQ(b["deposit_paid"], false) << "a booking waits for its deposit";
    const Json& o = byKind["part_order"];
    EXPECT_EQ(o["part_uid"], "p1");
    EXPECT_TRUE(o["vehicle_uid"].is_null());
    EXPECT_EQ(o["qty"], 2.0);
    EXPECT_EQ(o["lead_src"], "google");

    ASSERT_EQ(answer["records"]["appointment"].size(), 1u);
    const Json& a = answer["records"]["appointment"][0];
    EXPECT_EQ(a["status"], "requested");
    EXPECT_EQ(a["kind"], "service");
    EXPECT_EQ(a["name"], "Arjun");
    EXPECT_EQ(a["contact"], "9812345678");
    EXPECT_EQ(a["vehicle_desc"], "Honda City HR26 AB 1234");
    EXPECT_EQ(a["need"], "puc");
    EXPECT_EQ(a["pref_date"], dayFromToday(3));
    EXPECT_EQ(a["slot"], "evening");
    EXPECT_EQ(a["lead_src"], "whatsapp");
    EXPECT_TRUE(d->sync()["records"].empty()) << "each arrives once";
  }
  EXPECT_TRUE(signedIn("carol", "carol pass").sync()["records"].empty());
}

TEST_F(ShowroomTest, BadRequestsAreRefusedAndRecordNothing) {
  struct Case {
    const char* what;
    const char* path;
    Json body;
    int status;
  };
  Json longName = enquiry("enquiry", "v1");
  longName["name"] = std::string(81, 'x');
  auto with = [](Json j, const char* key, Json value) {
    if (value.is_null()) j.erase(key);
    else j[key] = std::move(value);
    return j;
  };
  const std::string enq = "/api/v1/public/enquiry", appt = "/api/v1/public/appointment";
  const Case cases[] = {
      {"phone too short", enq.c_str(), with(enquiry("enquiry", "v1"), "contact", "12345"), 400},
      {"phone with letters", enq.c_str(), with(enquiry("enquiry", "v1"), "contact", "98100CALLME"), 400},
      {"foreign number", enq.c_str(), with(enquiry("enquiry", "v1"), "contact", "+44 20 7946 0958"), 400},
      {"no name", enq.c_str(), with(enquiry("enquiry", "v1"), "name", "  "), 400},
      {"name too long", enq.c_str(), longName, 400},
      {"name with a line break", enq.c_str(), with(enquiry("enquiry", "v1"), "name", "a\nb"), 400},
      {"message too long", enq.c_str(), with(enquiry("enquiry", "v1"), "message", std::string(1001, 'm')), 400},
      {"unknown kind", enq.c_str(), with(enquiry("enquiry", "v1"), "kind", "complaint"), 400},
      {"booking without a vehicle", enq.c_str(), enquiry("booking", ""), 400},
      {"name not a text", enq.c_str(), with(enquiry("enquiry", "v1"), "name", Json::array()), 400},
      {"quantity zero", enq.c_str(), with(with(enquiry("part_order", ""), "part_uid", "p1"), "qty", 0), 400},
      {"quantity too large", enq.c_str(), with(with(enquiry("part_order", ""), "part_uid", "p1"), "qty", 100), 400},
      {"quantity not whole", enq.c_str(), with(with(enquiry("part_order", ""), "part_uid", "p1"), "qty", "1.5"), 400},
      {"unknown vehicle", enq.c_str(), with(enquiry("enquiry", ""), "vehicle_token", std::string(32, 'c')), 404},
      {"unlisted part", enq.c_str(), with(enquiry("part_order", ""), "part_uid", "p2"), 404},
      {"unknown showroom", enq.c_str(), with(enquiry("enquiry", "v1"), "shop", std::string(24, 'd')), 404},
      {"sold vehicle booked", enq.c_str(), enquiry("booking", "v4"), 409},
      {"date in the past", appt.c_str(), with(appointment(), "pref_date", dayFromToday(-2)), 400},
      {"no such day", appt.c_str(), with(appointment(), "pref_date", "2031-02-30"), 400},
      {"date too far ahead", appt.c_str(), with(appointment(), "pref_date", dayFromToday(400)), 400},
      {"no date", appt.c_str(), with(appointment(), "pref_date", nullptr), 400},
      {"unknown slot", appt.c_str(), with(appointment(), "slot", "night"), 400},
      {"unknown need", appt.c_str(), with(appointment(), "need", "wash"), 400},
      {"unknown appointment kind", appt.c_str(), with(appointment(), "kind", "party"), 400},
  };
  int n = 0;
  for (const auto& c : cases) {
    Device d = visitor("10.5.0." + std::to_string(++n));
    Answer r = d.post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
    EXPECT_EQ(r.body["ok"], false) << c.what;
    EXPECT_TRUE(r.body["error"].is_string()) << c.what;
  }
  // The same check answers a form with a page that says what to fix.
  Device form = visitor("10.5.1.1");
  Answer page = form.postForm("/api/v1/public/enquiry", {{"shop", slug}, {"kind", "enquiry"},
                                                         {"vehicle_token", tokens["v1"]}, {"name", "Meena"},
                                                         {"contact", "12"}});
  EXPECT_EQ(page.status, 400);
  EXPECT_TRUE(has(page.raw, "Please give a 10-digit phone number."));
  EXPECT_TRUE(has(page.raw, "href=\"/motors/v/" + tokens["v1"] + "\""));

  // A bot that fills the hidden field is thanked, and nothing is kept.
  Device bot = visitor("10.5.2.1");
  EXPECT_EQ(bot.post("/api/v1/public/enquiry", with(enquiry("enquiry", "v1"), "website", "http://spam")).status, 200);
  EXPECT_EQ(bot.postForm("/api/v1/public/appointment", {{"shop", slug}, {"name", "Bot"}, {"contact", "9812345678"},
                                                        {"pref_date", dayFromToday(1)}, {"website", "x"}})
                .status,
            200);
  EXPECT_TRUE(ravi->sync()["records"].empty()) << "nothing refused was recorded";
}

TEST_F(ShowroomTest, AClosedShowroomAnswersLikeAnUnknownOne) {
  Device phone = visitor("10.6.0.1");
  ASSERT_EQ(phone.get("/motors/s/" + slug).status, 200);
  ASSERT_EQ(alice->post("/api/v1/motors/showroom", {{"on", false}}).status, 200);
  const std::string unknown = phone.get("/motors/s/" + std::string(24, 'e')).raw;
  for (const std::string& path : {"/motors/s/" + slug, "/motors/parts/" + slug, "/motors/book/" + slug,
                                  "/motors/v/" + tokens["v1"], "/motors/v/" + tokens["v1"] + "/photo/ph1"}) {
    Answer r = phone.get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.raw, unknown) << "nothing says why: " << path;
  }
  Answer json = phone.post("/api/v1/public/enquiry", enquiry("enquiry", "v1"));
  EXPECT_EQ(json.status, 404);
  EXPECT_EQ(json.body, (Json{{"ok", false}, {"error", "Not found."}}));
  EXPECT_EQ(phone.post("/api/v1/public/appointment", appointment()).status, 404);
  EXPECT_EQ(phone.postForm("/api/v1/public/enquiry", {{"shop", slug}, {"kind", "enquiry"}, {"name", "M"},
                                                      {"contact", "9812345678"}}).status,
            404);
  EXPECT_TRUE(ravi->sync()["records"].empty());

  // A vehicle taken off the showroom is gone from it while the showroom is open again.
  ASSERT_EQ(alice->post("/api/v1/motors/showroom", {{"on", true}}).status, 200);
  alice->sync({{"vehicle", {vehicle("v1", 450000.0, false)}}});
  EXPECT_EQ(phone.get("/motors/v/" + tokens["v1"]).status, 404);
  EXPECT_FALSE(has(phone.get("/motors/s/" + slug).raw, tokens["v1"]));
  EXPECT_EQ(phone.post("/api/v1/public/enquiry", enquiry("enquiry", "v1")).status, 404);
}

TEST_F(ShowroomTest, OneClientSendingTooMuchIsAskedToWait) {
  Device phone = visitor("10.7.0.1");
  int accepted = 0;
  Answer last;
  for (int i = 0; i < 40 && last.status != 429; ++i) {
    last = phone.post("/api/v1/public/enquiry", enquiry("enquiry", "v1"));
    if (last.status == 200) ++accepted;
  }
  ASSERT_EQ(last.status, 429) << last.raw;
  EXPECT_GT(accepted, 0);
  EXPECT_EQ(last.body["ok"], false);
  EXPECT_TRUE(std::regex_match(last.body["error"].get<std::string>(),
                               std::regex("Too many requests \u2014 try again in [0-9]+ minutes?\\.")));
  EXPECT_FALSE(last.retryAfter.empty());
  Answer page = phone.postForm("/api/v1/public/appointment", {{"shop", slug}});
  EXPECT_EQ(page.status, 429);
  EXPECT_TRUE(has(page.raw, "Please wait a little"));
  EXPECT_EQ(visitor("10.7.0.2").post("/api/v1/public/enquiry", enquiry("enquiry", "v1")).status, 200)
      << "other clients go on";
  EXPECT_EQ(ravi->sync()["records"]["enquiry"].size(), static_cast<std::size_t>(accepted + 1))
      << "what was refused was not recorded";

  Answer view;
  for (int i = 0; i < 2000 && view.status != 429; ++i) view = phone.get("/motors/s/" + slug);
  EXPECT_EQ(view.status, 429) << "page views are limited too";
  EXPECT_TRUE(has(view.raw, "Please wait a little"));
  EXPECT_EQ(visitor("10.7.0.3").get("/motors/s/" + slug).status, 200);
}

}  // namespace
}  // namespace webhost_e2e
