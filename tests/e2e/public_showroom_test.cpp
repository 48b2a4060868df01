// The online showroom as customers meet it: its pages, its forms and the JSON calls behind them,
// and what the shop's devices receive from them.
#include "public_host_fixture.h"

#include <ctime>
#include <deque>
#include <functional>

namespace webhost_e2e {
namespace {

// Shifts now by whole days of 86400 s and formats the local date as YYYY-MM-DD; days = -2 moves
// back 172800 s.
std::string dayFromToday(int days) {
  std::time_t t = std::time(nullptr) + days * 24 * 3600;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// True when part occurs anywhere in text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A shop with an open showroom: two listed vehicles (one featured), one unlisted, one listed but
// sold, a listed and an unlisted part, and a profile with a phone number.
class ShowroomTest : public ShopTest {
 protected:
  // Alice and ravi are two devices of the same shop. Alice uploads all the records; ravi only
  // reads.
  void SetUp() override {
    ShopTest::SetUp();
    alice = std::make_unique<Device>(signedIn("alice", "alice pass"));
    ravi = std::make_unique<Device>(signedIn("ravi", "ravi pass"));

    // The km, fuel and deposit here show on the pages as "45,000 km", "Petrol" and "₹5,000".
    Json v1 = vehicle("v1", 450000.0, true);
    v1["km"] = 45000;
    v1["fuel"] = "petrol";
    v1["deposit_amount"] = 5000.0;
    // The angle brackets in the make check escaping on the pages. The variant is one unbroken text
    // far wider than a phone line.
    Json v2 = vehicle("v2", 1250000.0, true);
    v2["make"] = "Hyundai <Creta>";
    v2["variant"] = "SX(O)-TurboDualToneSunroofEditionWithAVeryLongNameAndNoSpacesAtAll";
    // Featured, so the shop page lists v2 before v1.
    v2["featured"] = true;
    // Not public, so it gets no public token and is left out of the loop below.
    Json v3 = vehicle("v3", 300000.0, false);
    v3["make"] = "Unlisted";
    // Listed but sold: its page shows "Sold" and refuses bookings.
    Json v4 = vehicle("v4", 200000.0, true);
    v4["status"] = "sold";
    Json p1{{"uid", "p1"}, {"name", "Brake pad set"}, {"sell_price", 1450.0}, {"public_on", true}};
    Json p2{{"uid", "p2"}, {"name", "Secret gasket"}, {"public_on", false}};
    Json profile{{"name", "Sharma Motors"}, {"tagline", "Trusted cars since 1998"},
                 {"phone", "98100 12345"}, {"address", "12 Ring Road, Karnal"}};
    // The answer carries each listed vehicle's public_token, which its page address and the
    // enquiry forms use.
    Json answer = alice->sync({{"vehicle", {v1, v2, v3, v4}}, {"part", {p1, p2}}}, Json::array(), &profile);
    for (const char* uid : {"v1", "v2", "v4"}) {
      const Json* v = itemOf(answer, "vehicle", uid);
      ASSERT_NE(v, nullptr) << answer.dump();
      tokens[uid] = (*v)["public_token"].get<std::string>();
    }
    for (const char* uid : {"ph1", "ph2"}) {
      // sort_order is taken from the third character of the uid: ph1 gets 0 and ph2 gets 1, so ph1
      // is v1's first photo.
      Answer up = alice->post("/api/v1/motors/photo", {{"uid", uid}, {"vehicle_uid", "v1"},
                                                      {"data", webhost::base64Encode(kPng)},
                                                      {"sort_order", uid[2] == '1' ? 0 : 1}});
      ASSERT_EQ(up.status, 200) << up.raw;
    }
    // Opening the showroom answers with its URL. The last segment is the 24-character slug that
    // every public page and form names.
    Answer open = alice->post("/api/v1/motors/showroom", {{"on", true}});
    ASSERT_EQ(open.status, 200) << open.raw;
    std::string url = open.body["showroom"]["url"].get<std::string>();
    slug = url.substr(url.rfind('/') + 1);
    ASSERT_EQ(slug.size(), 24u) << url;
    // Ravi's first exchange moves his cursor past everything set up so far. Later syncs then
    // return only what customers send, which the empty-records checks rely on.
    ravi->sync();
  }

  // A browser or phone of its own, counted as its own client.
  Device visitor(const std::string& client) {
    // An unsigned device. The fixture starts the host with --trust-proxy, so the X-Forwarded-For
    // address set here is the client each rate limit counts. Tests give each visitor its own
    // address.
    Device d(port_);
    d.client = client;
    return d;
  }

  // The contact has a +91 prefix and a hyphen, which the host stores as plain digits. An empty
  // vehicleUid sends no vehicle_token.
  Json enquiry(const std::string& kind, const std::string& vehicleUid) {
    Json e{{"shop", slug}, {"kind", kind}, {"name", "Meena"}, {"contact", "+91 98765-43210"}};
    if (!vehicleUid.empty()) e["vehicle_token"] = tokens[vehicleUid];
    return e;
  }
  // The leading 0 in the contact is dropped when stored ("9812345678"). The date is three days
  // ahead so it passes the date checks.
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
  // The src query is carried onto every link of the page.
  Answer shop = phone.get("/motors/s/" + slug + "?src=facebook");
  ASSERT_EQ(shop.status, 200) << shop.raw;
  EXPECT_TRUE(has(shop.contentType, "text/html"));
  const std::string& html = shop.raw;
  EXPECT_TRUE(has(html, "width=device-width"));
  EXPECT_FALSE(has(html, "<script"));
  // The profile phone "98100 12345" becomes tel:9810012345 and a chat link with the 91 prefix.
  // Prices use Indian digit grouping: 450000 shows as ₹4,50,000 and 1250000 as ₹12,50,000.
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
  // The shop page shows only each vehicle's first photo.
  EXPECT_FALSE(has(html, "/photo/ph2"));
  EXPECT_TRUE(has(html, "/motors/parts/" + slug + "?src=facebook"));
  // The photo comes back byte for byte as it was uploaded.
  EXPECT_EQ(phone.get("/motors/v/" + tokens["v1"] + "/photo/ph1").raw, kPng);

  Answer page = phone.get("/motors/v/" + tokens["v1"] + "?src=instagram");
  ASSERT_EQ(page.status, 200);
  // The vehicle page shows every photo. Its form sends src and the vehicle token as fields, and it
  // has the hidden "website" field that bots fill.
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
  // The order button's form carries the part's uid; the unlisted part is absent.
  EXPECT_TRUE(has(parts.raw, "name=\"part_uid\" value=\"p1\""));
  EXPECT_TRUE(has(parts.raw, ">Order</button>"));
  EXPECT_FALSE(has(parts.raw, "Secret gasket"));

  // With kind and vehicle in the query, the booking form preselects the kind and fills the vehicle
  // as "year make model".
  Answer book = phone.get("/motors/book/" + slug + "?kind=test_drive&vehicle=" + tokens["v1"]);
  ASSERT_EQ(book.status, 200);
  for (const char* part : {"Periodic service", "PUC (pollution) check", "RC / papers work", "Insurance renewal",
                           "<option value=\"test_drive\" selected>Test drive</option>", "Inspection",
                           "Morning", "Afternoon", "Evening", "value=\"2019 Maruti Swift\"",
                           "action=\"/api/v1/public/appointment\""})
    EXPECT_TRUE(has(book.raw, part)) << part;

  // A token of 32 characters and a slug of 24, the right lengths but unknown, both give 404.
  for (const std::string& path : {"/motors/v/" + std::string(32, 'a'), "/motors/s/" + std::string(24, 'b')}) {
    Answer none = phone.get(path);
    EXPECT_EQ(none.status, 404) << path;
  }
}

TEST_F(ShowroomTest, ListingPagesFollowEveryChangeOfTheShop) {
  Device phone = visitor("10.3.0.2");
  // Returns just the body, so each step compares page text.
  auto page = [&](const std::string& path) { return phone.get(path).raw; };
  const std::string shop = "/motors/s/" + slug, parts = "/motors/parts/" + slug;
  ASSERT_TRUE(has(page(shop), "\u20B94,50,000"));
  ASSERT_TRUE(has(page(shop + "?src=facebook"), "?src=facebook"));
  ASSERT_TRUE(has(page(parts), "\u20B91,450"));

  // Each change a device or a customer makes shows on the next visit.
  struct Step {
    // Each step makes a change, fetches path, and expects shows present and gone absent; an empty
    // text skips that check.
    const char* what;
    std::function<void()> change;
    std::string path;
    std::string shows;
    std::string gone;
  };
  // 425000 shows as ₹4,25,000 and must replace ₹4,50,000.
  Json cheaper = vehicle("v1", 425000.0, true);
  // The ampersand must appear escaped as &amp;.
  Json profile{{"name", "Sharma Motors & Sons"}};
  Json part{{"uid", "p1"}, {"name", "Brake pad set"}, {"sell_price", 1500.0}, {"public_on", true}};
  // The steps run in order, each on the state the previous one left. Changes from ravi's device
  // reach the same shop's pages as alice's.
  std::vector<Step> steps = {
      {"a price", [&] { ravi->sync({{"vehicle", {cheaper}}}); }, shop, "\u20B94,25,000", "\u20B94,50,000"},
      {"the profile", [&] { ravi->sync(Json::object(), Json::array(), &profile); }, shop,
       "Sharma Motors &amp; Sons", ""},
      {"a photo's order",
       [&] {
         // sort_order -1 sorts before ph1's 0, so ph3 becomes v1's first photo on the shop page
         // and ph1 leaves it.
         alice->post("/api/v1/motors/photo", {{"uid", "ph3"}, {"vehicle_uid", "v1"},
                                              {"data", webhost::base64Encode(kPng)}, {"sort_order", -1}});
       },
       shop, "/photo/ph3", "/photo/ph1"},
      {"a part", [&] { alice->sync({{"part", {part}}}); }, parts, "\u20B91,500", "\u20B91,450"},
      {"a vehicle taken down", [&] { alice->sync(Json::object(), Json::array({{{"kind", "vehicle"}, {"uid", "v2"}}})); },
       shop, "", tokens["v2"]},
  };
  for (const auto& s : steps) {
    s.change();
    std::string html = page(s.path);
    if (!s.shows.empty()) EXPECT_TRUE(has(html, s.shows)) << s.what;
    if (!s.gone.empty()) EXPECT_FALSE(has(html, s.gone)) << s.what;
  }
  // The ?src=facebook page was fetched before any change, yet it shows the new price too.
  EXPECT_TRUE(has(page(shop + "?src=facebook"), "\u20B94,25,000")) << "every lead source's page follows";

  // Closed, the showroom is gone at once; opened again, it is as it was.
  const std::string before = page(shop);
  // Closing answers every page with 404 at once.
  ASSERT_EQ(alice->post("/api/v1/motors/showroom", {{"on", false}}).status, 200);
  EXPECT_EQ(phone.get(shop).status, 404);
  EXPECT_EQ(phone.get(parts).status, 404);
  ASSERT_EQ(alice->post("/api/v1/motors/showroom", {{"on", true}}).status, 200);
  // Reopened, the page is identical byte for byte to the one before closing.
  EXPECT_EQ(page(shop), before);
}

TEST_F(ShowroomTest, FormsAndCallsBecomeRecordsOfEveryDevice) {
  Device phone = visitor("10.4.0.1");
  // The name carries markup, the src is capitalised (stored as "instagram"), and the empty
  // "website" field is how a person's form arrives.
  Answer asked = phone.postForm("/api/v1/public/enquiry",
                                {{"shop", slug}, {"kind", "enquiry"}, {"vehicle_token", tokens["v1"]},
                                 {"name", "Kiran <b>"}, {"contact", "98765 43210"},
                                 {"message", "Is the price final?\nThanks"}, {"src", "Instagram"},
                                 {"website", ""}});
  ASSERT_EQ(asked.status, 200) << asked.raw;
  EXPECT_TRUE(has(asked.contentType, "text/html"));
  // A form post is answered with an HTML page in which the customer's name is escaped.
  EXPECT_TRUE(has(asked.raw, "Thank you, Kiran &lt;b&gt;!"));

  Answer booked = phone.post("/api/v1/public/enquiry", enquiry("booking", "v1"));
  ASSERT_EQ(booked.status, 200) << booked.raw;
  // A JSON call is answered with nothing but ok.
  EXPECT_EQ(booked.body, (Json{{"ok", true}}));
  Answer ordered = phone.postForm("/api/v1/public/enquiry", {{"shop", slug}, {"kind", "part_order"},
                                                             {"part_uid", "p1"}, {"name", "Ravi"},
                                                             {"contact", "9812300000"}, {"qty", "2"},
                                                             {"src", "google"}});
  ASSERT_EQ(ordered.status, 200) << ordered.raw;
  // The order's thank-you page names the part ordered.
  EXPECT_TRUE(has(ordered.raw, "Brake pad set"));
  Answer visit = phone.post("/api/v1/public/appointment", appointment());
  ASSERT_EQ(visit.status, 200) << visit.raw;

  // Every device of the shop receives them with its next exchange, the ones that made the shop's
  // records included; another shop receives nothing.
  for (Device* d : {alice.get(), ravi.get()}) {
    // Each device pulls the same three enquiries and one appointment, whichever device made the
    // shop's records.
    Json answer = d->sync();
    ASSERT_EQ(answer["records"]["enquiry"].size(), 3u) << answer.dump();
    std::map<std::string, Json> byKind;
    for (const auto& e : answer["records"]["enquiry"]) {
      EXPECT_EQ(e["status"], "new");
      // The host names each new record with 16 lowercase hex characters.
      EXPECT_TRUE(std::regex_match(e["uid"].get<std::string>(), std::regex("[0-9a-f]{16}")));
      EXPECT_TRUE(e.contains("updated_at"));
      // Records from customers reach the devices without any public token.
      EXPECT_FALSE(e.contains("public_token"));
      byKind[e["kind"].get<std::string>()] = e;
    }
    const Json& q = byKind["enquiry"];
    EXPECT_EQ(q["vehicle_uid"], "v1");
    // Stored as sent; the escaping happens only on the pages.
    EXPECT_EQ(q["name"], "Kiran <b>");
    EXPECT_EQ(q["contact"], "9876543210");
    EXPECT_EQ(q["message"], "Is the price final?\nThanks");
    EXPECT_EQ(q["lead_src"], "instagram");
    // An enquiry carries no deposit; a booking copies its vehicle's deposit_amount of 5000.
    EXPECT_EQ(q["deposit_amount"], 0.0);
    const Json& b = byKind["booking"];
    EXPECT_EQ(b["vehicle_uid"], "v1");
    EXPECT_EQ(b["lead_src"], "direct");
    EXPECT_EQ(b["deposit_amount"], 5000.0);
    EXPECT_EQ(b["deposit_paid"], false) << "a booking waits for its deposit";
    const Json& o = byKind["part_order"];
    EXPECT_EQ(o["part_uid"], "p1");
    // A part order is tied to no vehicle, so vehicle_uid is null.
    EXPECT_TRUE(o["vehicle_uid"].is_null());
    // The form's text "2" arrives as the number 2.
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
    // A second sync right after returns nothing, since the cursor has moved past these records.
    EXPECT_TRUE(d->sync()["records"].empty()) << "each arrives once";
  }
  // The other shop's user pulls nothing of this shop's.
  EXPECT_TRUE(signedIn("carol", "carol pass").sync()["records"].empty());
}

TEST_F(ShowroomTest, BadRequestsAreRefusedAndRecordNothing) {
  // One refused request: the call, its body and the status expected.
  struct Case {
    const char* what;
    const char* path;
    Json body;
    int status;
  };
  // A name of 81 characters is refused.
  Json longName = enquiry("enquiry", "v1");
  longName["name"] = std::string(81, 'x');
  // Returns a copy of j with key set to value; a null value removes the key instead, as the "no
  // date" case does.
  auto with = [](Json j, const char* key, Json value) {
    if (value.is_null()) j.erase(key);
    else j[key] = std::move(value);
    return j;
  };
  const std::string enq = "/api/v1/public/enquiry", appt = "/api/v1/public/appointment";
  // Malformed input gives 400, an unknown or unlisted target 404, and booking a sold vehicle 409.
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
    // Every refusal of a JSON call is an object with ok false and an error text.
    EXPECT_EQ(r.body["ok"], false) << c.what;
    EXPECT_TRUE(r.body["error"].is_string()) << c.what;
  }
  // The same check answers a form with a page that says what to fix.
  Device form = visitor("10.5.1.1");
  // The contact "12" fails the same phone check; a form post gets a 400 HTML page that says what
  // to fix and links back to the vehicle.
  Answer page = form.postForm("/api/v1/public/enquiry", {{"shop", slug}, {"kind", "enquiry"},
                                                         {"vehicle_token", tokens["v1"]}, {"name", "Meena"},
                                                         {"contact", "12"}});
  EXPECT_EQ(page.status, 400);
  EXPECT_TRUE(has(page.raw, "Please give a 10-digit phone number."));
  EXPECT_TRUE(has(page.raw, "href=\"/motors/v/" + tokens["v1"] + "\""));

  // A bot that fills the hidden field is thanked, and nothing is kept.
  Device bot = visitor("10.5.2.1");
  // A filled "website" field is answered with 200 even when the body lacks kind, slot and other
  // required fields, and nothing is stored.
  EXPECT_EQ(bot.post("/api/v1/public/enquiry", with(enquiry("enquiry", "v1"), "website", "http://spam")).status, 200);
  EXPECT_EQ(bot.postForm("/api/v1/public/appointment", {{"shop", slug}, {"name", "Bot"}, {"contact", "9812345678"},
                                                        {"pref_date", dayFromToday(1)}, {"website", "x"}})
                .status,
            200);
  // Ravi's cursor was past everything set up, so an empty answer shows that none of these requests
  // was stored.
  EXPECT_TRUE(ravi->sync()["records"].empty()) << "nothing refused was recorded";
}

TEST_F(ShowroomTest, AClosedShowroomAnswersLikeAnUnknownOne) {
  Device phone = visitor("10.6.0.1");
  ASSERT_EQ(phone.get("/motors/s/" + slug).status, 200);
  ASSERT_EQ(alice->post("/api/v1/motors/showroom", {{"on", false}}).status, 200);
  // The page of a slug that never existed, the reference every closed path must match.
  const std::string unknown = phone.get("/motors/s/" + std::string(24, 'e')).raw;
  for (const std::string& path : {"/motors/s/" + slug, "/motors/parts/" + slug, "/motors/book/" + slug,
                                  "/motors/v/" + tokens["v1"], "/motors/v/" + tokens["v1"] + "/photo/ph1"}) {
    Answer r = phone.get(path);
    EXPECT_EQ(r.status, 404) << path;
    // The bodies must be identical, so a visitor cannot tell a closed showroom from an unknown
    // one.
    EXPECT_EQ(r.raw, unknown) << "nothing says why: " << path;
  }
  Answer json = phone.post("/api/v1/public/enquiry", enquiry("enquiry", "v1"));
  EXPECT_EQ(json.status, 404);
  // The JSON refusal is exactly ok false and "Not found.".
  EXPECT_EQ(json.body, (Json{{"ok", false}, {"error", "Not found."}}));
  EXPECT_EQ(phone.post("/api/v1/public/appointment", appointment()).status, 404);
  // A form post to a closed showroom is refused the same way.
  EXPECT_EQ(phone.postForm("/api/v1/public/enquiry", {{"shop", slug}, {"kind", "enquiry"}, {"name", "M"},
                                                      {"contact", "9812345678"}}).status,
            404);
  EXPECT_TRUE(ravi->sync()["records"].empty());

  // A vehicle taken off the showroom is gone from it while the showroom is open again.
  ASSERT_EQ(alice->post("/api/v1/motors/showroom", {{"on", true}}).status, 200);
  // v1 is sent again with public_on false, which takes it off the showroom.
  alice->sync({{"vehicle", {vehicle("v1", 450000.0, false)}}});
  EXPECT_EQ(phone.get("/motors/v/" + tokens["v1"]).status, 404);
  EXPECT_FALSE(has(phone.get("/motors/s/" + slug).raw, tokens["v1"]));
  EXPECT_EQ(phone.post("/api/v1/public/enquiry", enquiry("enquiry", "v1")).status, 404);
}

// All posts come from one address; a second address shows the limit is per client.
TEST_F(ShowroomTest, OneClientSendingTooMuchIsAskedToWait) {
  Device phone = visitor("10.7.0.1");
  int accepted = 0;
  Answer last;
  // At most 40 posts, stopping at the first 429; accepted counts the ones the host took.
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
  // The same client's appointment form is refused too, with an HTML page, though it sends only the
  // shop.
  Answer page = phone.postForm("/api/v1/public/appointment", {{"shop", slug}});
  EXPECT_EQ(page.status, 429);
  EXPECT_TRUE(has(page.raw, "Please wait a little"));
  EXPECT_EQ(visitor("10.7.0.2").post("/api/v1/public/enquiry", enquiry("enquiry", "v1")).status, 200)
      << "other clients go on";
  // The accepted posts plus the other client's one; none of the refused ones.
  EXPECT_EQ(ravi->sync()["records"]["enquiry"].size(), static_cast<std::size_t>(accepted + 1))
      << "what was refused was not recorded";

  Answer view;
  // Up to 2000 views from the same address, stopping at the first 429.
  for (int i = 0; i < 2000 && view.status != 429; ++i) view = phone.get("/motors/s/" + slug);
  EXPECT_EQ(view.status, 429) << "page views are limited too";
  EXPECT_TRUE(has(view.raw, "Please wait a little"));
  // A new address still sees the page.
  EXPECT_EQ(visitor("10.7.0.3").get("/motors/s/" + slug).status, 200);
}


// ---- in a real browser ----

// Headless Chromium driven over its DevTools pipe (file descriptors 3 and 4, one JSON message
// per NUL-terminated chunk).
class Browser {
 public:
  // The test that needs the browser skips when this file is not executable.
  static constexpr const char* kProgram = "/usr/bin/chromium";
  static bool installed() { return access(kProgram, X_OK) == 0; }

  // If a pipe cannot be made, pid_ stays -1 and running() reports false.
  explicit Browser(const std::string& profile) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Above 4 first, so the two moves below cannot overwrite each other.
      int r = fcntl(in[0], F_DUPFD, 10), w = fcntl(out[1], F_DUPFD, 10);
      dup2(r, 3);
      dup2(w, 4);
      // The browser's own output goes to /dev/null so only the pipe carries messages.
      int null = ::open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      // Closes everything from 5 up, the original pipe ends and the copies above 10 included,
      // leaving the browser only fds 3 and 4.
      for (int fd = 5; fd < 1024; ++fd) close(fd);
      std::string dir = "--user-data-dir=" + profile;
      execl(kProgram, kProgram, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--remote-debugging-pipe", "--window-size=360,740", dir.c_str(), "about:blank", nullptr);
      _exit(127);
    }
    // The parent keeps the other ends: commands go out on write_ and answers come back on read_.
    close(in[0]);
    close(out[1]);
    write_ = in[1];
    read_ = out[0];
  }
  // Closing the pipes first, then SIGTERM and waitpid, reaps the child.
  ~Browser() {
    if (pid_ <= 0) return;
    close(write_);
    close(read_);
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  // One command; its "result", or an object with "error" when it failed or timed out.
  Json call(const std::string& method, const Json& params = Json::object(), bool inPage = true) {
    // Ids rise with each call. Only the message with this id is the answer; any others read
    // meanwhile are kept in events_ for waitFor.
    Json message{{"id", ++lastId_}, {"method", method}, {"params", params}};
    if (inPage && !session_.empty()) message["sessionId"] = session_;
    std::string text = message.dump();
    // Each message on the pipe ends with a NUL byte.
    text.push_back('\0');
    writeAll(write_, text);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      auto next = receive(deadline);
      if (!next) break;
      if (next->value("id", 0) == lastId_)
        return next->contains("error") ? Json{{"error", (*next)["error"]}} : (*next)["result"];
      events_.push_back(std::move(*next));
    }
    return Json{{"error", "no answer to " + method}};
  }

  // Searches the queued events first and drops the match together with everything before it.
  // Otherwise it reads further messages until the 30 s deadline.
  bool waitFor(const std::string& event) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      for (auto it = events_.begin(); it != events_.end(); ++it)
        if ((*it)["method"] == event) {
          events_.erase(events_.begin(), it + 1);
          return true;
        }
      auto next = receive(deadline);
      if (!next) return false;
      events_.push_back(std::move(*next));
    }
  }

  // A fresh tab, phone-sized, whose commands the later calls go to.
  bool openPhoneTab() {
    // Browser-level commands, so no session id is attached.
    Json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
    if (!target.contains("targetId")) return false;
    // flatten makes later commands for the tab travel on the same pipe, marked with its sessionId.
    Json attached = call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
    if (!attached.contains("sessionId")) return false;
    session_ = attached["sessionId"].get<std::string>();
    // Without Page.enable the tab sends no load events for open() and waitFor() to see.
    call("Page.enable");
    Json metrics = call("Emulation.setDeviceMetricsOverride",
                        {{"width", 360}, {"height", 740}, {"deviceScaleFactor", 1}, {"mobile", true}});
    return !metrics.contains("error");
  }

  bool open(const std::string& url) {
    // Cleared first, so a load event left over from an earlier page cannot end the wait.
    events_.clear();
    if (call("Page.navigate", {{"url", url}}).contains("error")) return false;
    return waitFor("Page.loadEventFired");
  }

  // The value of a script run in the page (the page's own policy allows no script of its own).
  Json eval(const std::string& expression) {
    Json r = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    // A thrown exception or a missing result comes back as an object with "error".
    if (!r.contains("result") || r.contains("exceptionDetails")) return Json{{"error", r.dump()}};
    return r["result"].value("value", Json());
  }

  // The whole page, 360 px wide, as a PNG file.
  bool screenshot(const std::string& path) {
    // The clip is the page's full scroll height, or 740 when that cannot be read.
    Json size = eval("document.documentElement.scrollHeight");
    int height = size.is_number() ? size.get<int>() : 740;
    Json shot = call("Page.captureScreenshot",
                     {{"format", "png"}, {"captureBeyondViewport", true},
                      {"clip", {{"x", 0}, {"y", 0}, {"width", 360}, {"height", height}, {"scale", 1}}}});
    if (!shot.contains("data")) return false;
    auto png = webhost::base64Decode(shot["data"].get<std::string>());
    if (!png) return false;
    std::ofstream(path, std::ios::binary) << *png;
    return true;
  }

  // A press and a release at the same point make one click.
  void tap(double x, double y) {
    for (const char* type : {"mousePressed", "mouseReleased"})
      call("Input.dispatchMouseEvent",
           {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}});
  }

  bool running() const { return pid_ > 0; }

 private:
  // Returns the first NUL-terminated message in buffer_, reading further 64 KiB chunks until the
  // deadline. An unparsable message comes back as a discarded json value, since parse is told not
  // to throw.
  std::optional<Json> receive(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      auto end = buffer_.find('\0');
      if (end != std::string::npos) {
        Json message = Json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        return message;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{read_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[65536];
      ssize_t n = ::read(read_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int write_ = -1, read_ = -1;
  int lastId_ = 0;
  std::string session_;
  std::string buffer_;
  std::deque<Json> events_;
};

// What a phone user meets: the page no wider than the screen, touch targets of at least 44 px,
// and every form valid once its fields are filled in, with its button on the screen.
constexpr const char* kPhoneCheck = R"js(JSON.stringify({
  width: Math.max(document.documentElement.scrollWidth, document.body.scrollWidth),
  screen: window.innerWidth,
  small: [...document.querySelectorAll('a, button, input:not([type=hidden]), select, textarea')]
    .filter(e => e.offsetParent !== null)
    .filter(e => { const r = e.getBoundingClientRect(); return r.height < 44 || r.width < 44; })
    .map(e => e.outerHTML.slice(0, 80)),
  forms: [...document.forms].map(f => {
    for (const e of f.elements) {
      if (e.type === 'hidden' || e.closest('.hp')) continue;
      if (e.name === 'name') e.value = 'Kiran';
      if (e.name === 'contact') e.value = '98765 43210';
    }
    const b = f.querySelector('button[type=submit]');
    const r = b ? b.getBoundingClientRect() : null;
    return {valid: f.checkValidity(), button: !!b && r.left >= 0 && r.right <= window.innerWidth && r.height >= 44};
  })
}))js";

TEST_F(ShowroomTest, PhoneSizedPagesInARealBrowser) {
  if (!Browser::installed()) GTEST_SKIP() << "Chromium is not installed (" << Browser::kProgram << ")";
  // A compile-time folder where the screenshots are kept.
  const std::string shots = SHOWROOM_SHOTS_DIR;
  fs::create_directories(shots);
  Browser browser((dir_ / "chromium-profile").string());
  ASSERT_TRUE(browser.running());
  ASSERT_TRUE(browser.openPhoneTab());
  const std::string base = "http://127.0.0.1:" + std::to_string(port_);
  // The measure itself sees a page wider than the phone.
  ASSERT_TRUE(browser.open("data:text/html,<div style='width:600px'>wide</div>"));
  EXPECT_GT(Json::parse(browser.eval(kPhoneCheck).get<std::string>())["width"].get<int>(), 360);

  // forms is how many forms each page must have: none on the shop page, ask and book on a bookable
  // vehicle, one on the parts page (only p1 is listed) and one for booking.
  struct Page {
    const char* name;
    std::string path;
    std::size_t forms;
  } pages[] = {{"shop", "/motors/s/" + slug + "?src=whatsapp", 0},
               {"vehicle", "/motors/v/" + tokens["v1"] + "?src=whatsapp", 2},
               {"parts", "/motors/parts/" + slug, 1},
               {"book", "/motors/book/" + slug, 1}};
  for (const auto& page : pages) {
    ASSERT_TRUE(browser.open(base + page.path)) << page.name;
    EXPECT_TRUE(browser.screenshot(shots + "/" + page.name + "-360.png")) << page.name;
    // The script returns a JSON string, which is parsed into the check.
    Json check = Json::parse(browser.eval(kPhoneCheck).get<std::string>());
    EXPECT_EQ(check["screen"], 360) << page.name;
    EXPECT_LE(check["width"].get<int>(), 360) << page.name << ": the page is wider than the phone";
    EXPECT_TRUE(check["small"].empty()) << page.name << ": touch targets below 44 px: " << check["small"].dump();
    ASSERT_EQ(check["forms"].size(), page.forms) << page.name;
    for (const auto& form : check["forms"]) {
      EXPECT_EQ(form["valid"], true) << page.name << ": a filled-in form does not validate";
      EXPECT_EQ(form["button"], true) << page.name << ": a form's button is off the screen or too small";
    }
  }

  // Ask about the vehicle as a customer does: fill the form and tap its button.
  ASSERT_TRUE(browser.open(base + "/motors/v/" + tokens["v1"] + "?src=whatsapp"));
  // Fills the first form, scrolls its button to the middle of the screen and returns the button's
  // centre in page coordinates for tap().
  Json button = browser.eval(R"js((() => {
    const f = document.forms[0];
    f.elements['name'].value = 'Kiran';
    f.elements['contact'].value = '98765 43210';
    f.elements['message'].value = 'Is it still available?';
    const b = f.querySelector('button[type=submit]');
    b.scrollIntoView({block: 'center'});
    const r = b.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  })())js");
  ASSERT_TRUE(button.contains("x")) << button.dump();
  browser.tap(button["x"].get<double>(), button["y"].get<double>());
  // The tap submits the form for real, so the thank-you page's load event marks that it was sent.
  ASSERT_TRUE(browser.waitFor("Page.loadEventFired")) << "the form was not sent";
  EXPECT_TRUE(browser.screenshot(shots + "/thanks-360.png"));
  Json text = browser.eval("document.body.innerText");
  ASSERT_TRUE(text.is_string()) << text.dump();
  EXPECT_TRUE(has(text.get<std::string>(), "Thank you, Kiran!")) << text.get<std::string>();

  // Ravi's cursor is past the setup, so this one enquiry is the one the browser sent.
  Json answer = ravi->sync();
  ASSERT_EQ(answer["records"]["enquiry"].size(), 1u) << answer.dump();
  const Json& e = answer["records"]["enquiry"][0];
  EXPECT_EQ(e["message"], "Is it still available?");
  EXPECT_EQ(e["lead_src"], "whatsapp");
  EXPECT_EQ(e["vehicle_uid"], "v1");
}

}  // namespace
}  // namespace webhost_e2e
