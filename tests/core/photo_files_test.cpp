// Photos kept in files of their own beside the store: named by their
// content, written before the document that names them, read back in their
// place, and removed once no document names them. What leaves the store
// (the document, backups) still holds the photos themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/text/sha256.h"
#include "core/platform/files.h"
#include "core/prefs/file_preferences.h"
#include "core/store/motor_store.h"
#include "temp_folder.h"

namespace motors {
namespace {

TEST(Sha256, KnownDigestsAcrossTheBlockEdges) {
  struct Case {
    std::string data;
    const char* hex;
  };
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // The padding fits the last block up to 55 bytes; from 56 it takes another.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha256Hex(c.data), c.hex) << c.data.size() << " bytes";
}

// A shop document as the store wrote it before photos had files of their
// own: the photos inside the vehicles.
std::string inlineShop(const std::vector<std::vector<std::string>>& photosPerVehicle) {
  std::string doc;
  JsonWriter w(doc);
  w.beginObject();
  w.key("vehicles");
  w.beginArray();
  int id = 0;
  for (const auto& photos : photosPerVehicle) {
    Vehicle v;
    v.id = ++id;
    v.uid = "veh" + std::to_string(id);
    v.make = "Make " + std::to_string(id);
    v.createdAt = LocalDateTime::fromParts(2025, 1, 31, 10, 0);
    for (size_t k = 0; k < photos.size(); ++k) {
      v.photos.push_back(photos[k]);
      v.photoUids.push_back(v.uid + "-p" + std::to_string(k));
    }
    v.writeJson(w);
  }
  w.endArray();
  for (const char* list : {"sales", "parts", "partMoves", "jobs", "jobParts", "appointments", "expenses", "vendors",
                           "purchaseOrders", "poLines", "enquiries", "payments", "cares", "reminders"}) {
    w.key(list);
    w.beginArray();
    w.endArray();
  }
  w.key("profile");
  w.beginObject();
  w.field("shopName", "Old shop");
  w.field("shopTagline", "");
  w.field("shopPhone", "");
  w.field("shopAddress", "");
  w.field("shopLogo", "");
  w.endObject();
  w.endObject();
  return doc;
}

class PhotoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    prefs = std::make_shared<FilePreferences>(dir.path());
    ASSERT_TRUE(prefs->open());
  }
  std::set<std::string> files() const {
    auto names = prefs->blobNames();
    return {names.begin(), names.end()};
  }
  std::string stored() const { return prefs->getString(kStoreKey).value_or(""); }
  // The photo texts of the stored document's vehicles, in order.
  std::vector<std::vector<std::string>> storedNames() const {
    std::vector<std::vector<std::string>> out;
    JsonParseResult parsed = parseJson(stored());
    if (!parsed.value) return out;
    for (const JsonValue& v : parsed.value->find("vehicles")->asArray()) {
      out.emplace_back();
      for (const JsonValue& p : v.find("photos")->asArray()) out.back().push_back(p.asString());
    }
    return out;
  }

  TempFolder dir{"motors-photos-"};
  std::shared_ptr<FilePreferences> prefs;
};

const std::string kRed(120 * 1024, 'R');
const std::string kBlue = std::string(70 * 1024, 'B') + "+/=";
const std::string kOdd = "needs \"escaping\"\n\\";

TEST_F(PhotoFiles, AnOlderStoreReadsAsBeforeAndItsFirstSaveMovesThePhotosOut) {
  const std::string old = inlineShop({{kRed, kBlue}, {}, {kOdd, kRed}});
  ASSERT_TRUE(prefs->setString(kStoreKey, old));
  std::string exported;
  {
    MotorStore s;
    s.init(prefs);
    ASSERT_EQ(s.problemText(), "");
    // Read as it always was: the document that leaves the store is the one stored.
    EXPECT_TRUE(s.toJson() == old);
    EXPECT_TRUE(stored() == old) << "reading alone converts nothing";
    exported = s.exportBackup();
    s.saveProfile("Old shop");
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(s.toJson() == old);
  }
  // Each photo once, under its content's name; the document names them.
  EXPECT_EQ(files(), (std::set<std::string>{sha256Hex(kRed), sha256Hex(kBlue), sha256Hex(kOdd)}));
  for (const std::string& p : {kRed, kBlue, kOdd}) EXPECT_TRUE(prefs->getBlob(sha256Hex(p)) == p);
  EXPECT_EQ(storedNames(), (std::vector<std::vector<std::string>>{
                               {sha256Hex(kRed), sha256Hex(kBlue)}, {}, {sha256Hex(kOdd), sha256Hex(kRed)}}));
  EXPECT_LT(stored().size(), 8000u);

  MotorStore again;
  again.init(prefs);
  ASSERT_EQ(again.problemText(), "");
  EXPECT_EQ(again.missingPhotoFiles(), 0u);
  EXPECT_TRUE(again.toJson() == old);
  // A backup is byte for byte what it was (but for its time stamp).
  const std::string backup = again.exportBackup();
  const size_t data = backup.find(",\"data\":");
  ASSERT_NE(data, std::string::npos);
  EXPECT_TRUE(backup.substr(data) == exported.substr(exported.find(",\"data\":")));
  EXPECT_TRUE(again.vehicles()[2].photos[0].str() == kOdd);
}

TEST_F(PhotoFiles, AFileGoesOnlyWhenNoVehicleNamesItAnyMore) {
  ASSERT_TRUE(prefs->setString(kStoreKey, inlineShop({{kRed}, {kRed, kBlue}})));
  MotorStore s;
  s.init(prefs);
  s.saveProfile("Shop");
  ASSERT_TRUE(s.flush());
  ASSERT_EQ(files(), (std::set<std::string>{sha256Hex(kRed), sha256Hex(kBlue)}));

  // The red photo is still on the first vehicle.
  ASSERT_TRUE(s.removeVehiclePhoto(2, 0));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(files(), (std::set<std::string>{sha256Hex(kRed), sha256Hex(kBlue)}));
  ASSERT_TRUE(s.removeVehiclePhoto(1, 0));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(files(), (std::set<std::string>{sha256Hex(kBlue)}));

  // Added again: written again before the document names it.
  ASSERT_TRUE(s.addVehiclePhoto(1, kRed));
  ASSERT_TRUE(s.flush());
  EXPECT_TRUE(prefs->getBlob(sha256Hex(kRed)) == kRed);
  // Deleting the vehicles leaves nothing behind.
  ASSERT_TRUE(s.deleteVehicle(1));
  ASSERT_TRUE(s.deleteVehicle(2));
  ASSERT_TRUE(s.flush());
  EXPECT_TRUE(files().empty());
}

TEST_F(PhotoFiles, StrayFilesGoAtTheFirstSaveButThoseOfADocumentKeptAsideStay) {
  // A file a killed save wrote but never named, one a kept-aside document
  // still names, and a file that is not a photo's at all.
  const std::string stray = std::string(64, 'a');
  const std::string asideName = std::string(64, 'b');
  ASSERT_TRUE(prefs->setBlob(stray, "half a save"));
  ASSERT_TRUE(prefs->setBlob(asideName, "a photo of the damaged document"));
  ASSERT_TRUE(prefs->setBlob("readme", "not ours"));
  ASSERT_TRUE(prefs->setString(std::string(kStoreKey) + ".unreadable-1234",
                               "{\"vehicles\":[{\"photos\":[\"" + asideName + "\"]}],\"photoFiles\":1"));
  ASSERT_TRUE(prefs->setString(kStoreKey, inlineShop({{kBlue}})));
  MotorStore s;
  s.init(prefs);
  s.saveProfile("Shop");
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(files(), (std::set<std::string>{sha256Hex(kBlue), asideName, "readme"}));
}

TEST_F(PhotoFiles, AMissingFileKeepsItsNameAndComesBackWhenTheFileDoes) {
  ASSERT_TRUE(prefs->setString(kStoreKey, inlineShop({{kRed, kBlue}})));
  {
    MotorStore s;
    s.init(prefs);
    s.saveProfile("Shop");
    ASSERT_TRUE(s.flush());
  }
  ASSERT_TRUE(prefs->removeBlob(sha256Hex(kRed)));
  {
    MotorStore s;
    s.init(prefs);
    EXPECT_EQ(s.problemText(), "");
    EXPECT_EQ(s.missingPhotoFiles(), 1u);
    ASSERT_EQ(s.vehicles()[0].photos.size(), 2u);
    EXPECT_EQ(s.vehicles()[0].photos[0].str(), "");
    EXPECT_TRUE(s.vehicles()[0].photos[1].str() == kBlue);
    // The backup holds what is there; the uids stay in line with the photos.
    JsonParseResult parsed = parseJson(s.exportBackup());
    ASSERT_TRUE(parsed.value);
    const JsonValue& v = parsed.value->find("data")->find("vehicles")->asArray()[0];
    EXPECT_TRUE(v.find("photos")->asArray() == (JsonValue::Array{JsonValue(""), JsonValue(kBlue)}));
    EXPECT_EQ(v.find("photo_uids")->asArray().size(), 2u);
    // Saving writes no empty file in its place and goes on naming it.
    Vehicle changed = s.vehicles()[0];
    changed.askPrice = 5;
    ASSERT_TRUE(s.saveVehicle(changed));
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(storedNames()[0], (std::vector<std::string>{sha256Hex(kRed), sha256Hex(kBlue)}));
    EXPECT_FALSE(prefs->getBlob(sha256Hex(kRed)));
  }
  ASSERT_TRUE(prefs->setBlob(sha256Hex(kRed), kRed));
  MotorStore back;
  back.init(prefs);
  EXPECT_EQ(back.missingPhotoFiles(), 0u);
  EXPECT_TRUE(back.vehicles()[0].photos[0].str() == kRed);
  EXPECT_EQ(back.vehicles()[0].askPrice, 5);
}

TEST_F(PhotoFiles, ADocumentNamingSomethingThatCannotBeAFileIsKeptAsideNotRead) {
  for (const std::string& name : {std::string("../store.lock"), std::string(64, 'G'), std::string("abc")}) {
    SCOPED_TRACE(name);
    std::string doc;
    JsonWriter w(doc);
    w.beginObject();
    w.key("vehicles");
    w.beginArray();
    Vehicle v;
    v.id = 1;
    v.photos.push_back(name);
    v.writeJson(w);
    w.endArray();
    w.field("photoFiles", 1);
    w.endObject();
    ASSERT_TRUE(prefs->setString(kStoreKey, doc));
    MotorStore s;
    s.init(prefs);
    EXPECT_NE(s.problemText().find("could not be read"), std::string::npos) << s.problemText();
    EXPECT_TRUE(s.vehicles().empty());
    EXPECT_FALSE(s.problemKey().empty());
  }
}

// Stands in for a disk that fills up while the photos are written.
class NoRoomForPhotos : public FilePreferences {
 public:
  using FilePreferences::FilePreferences;
  bool setBlob(const std::string&, std::string_view) override { return false; }
};

TEST_F(PhotoFiles, APhotoThatCannotBeWrittenKeepsTheOldDocument) {
  ASSERT_TRUE(prefs->setString(kStoreKey, inlineShop({{kRed}})));
  const std::string before = stored();
  auto full = std::make_shared<NoRoomForPhotos>(dir.path());
  MotorStore s;
  s.init(full);
  bool lastOk = true;
  s.setWriteListener([&](bool ok) { lastOk = ok; });
  ASSERT_TRUE(s.addVehiclePhoto(1, kBlue));
  EXPECT_FALSE(s.flush());
  EXPECT_FALSE(lastOk);
  EXPECT_TRUE(stored() == before);
  s.setWriteListener(nullptr);
}

TEST_F(PhotoFiles, AKeyValueStoreWithoutFilesKeepsThePhotosInside) {
  // Preferences that cannot keep files apart store today's document.
  struct Plain : Preferences {
    std::map<std::string, std::string> values;
    std::optional<std::string> getString(const std::string& k) const override {
      auto it = values.find(k);
      return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<int64_t> getInt(const std::string&) const override { return std::nullopt; }
    bool setString(const std::string& k, std::string_view v) override {
      values[k] = std::string(v);
      return true;
    }
    bool setInt(const std::string&, int64_t) override { return true; }
    bool remove(const std::string& k) override { return values.erase(k) > 0; }
    std::vector<std::string> keys() const override { return {}; }
  };
  auto plain = std::make_shared<Plain>();
  const std::string doc = inlineShop({{kRed, kOdd}});
  plain->setString(kStoreKey, doc);
  MotorStore s;
  s.init(plain);
  s.saveProfile("Old shop");
  ASSERT_TRUE(s.flush());
  EXPECT_TRUE(plain->getString(kStoreKey) == doc);
}

}  // namespace
}  // namespace motors
