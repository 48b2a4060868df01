// The store's document on disk when the program dies in the middle of a save:
// the file holds the old document or the new one, whole, however many pieces
// the writer hands to the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/prefs/file_preferences.h"
#include "core/platform/files.h"
#include "core/store/motor_store.h"
#include "child_process.h"
#include "temp_folder.h"

namespace motors {
namespace {

namespace fs = std::filesystem;

class Folder : public TempFolder {
 public:
  Folder() : TempFolder("motors-durable-") {}
};

constexpr const char* kWriterFolder = "MOTORS_TEST_WRITER_FOLDER";
constexpr const char* kWriterStarted = "writer_started";

// The writer's side: commits new documents until it is killed. Every commit
// is a new document: the shop name counts them, every other one also changes
// a vehicle's price, every third one swaps a vehicle's two photos, and in
// turn a new photo (a new file) is added to a vehicle or taken off again
// (its file goes).
[[noreturn]] void writeUntilKilled(const std::string& dir) {
  auto prefs = std::make_shared<FilePreferences>(dir);
  MotorStore s;
  s.init(prefs);
  prefs->setInt(kWriterStarted, 1);
  for (int n = 1;; ++n) {
    if (n % 2 == 0 && !s.vehicles().empty()) {
      Vehicle v = s.vehicles()[static_cast<size_t>(n) % s.vehicles().size()];
      v.askPrice = n;
      s.saveVehicle(v);
    }
    if (n % 3 == 0 && !s.vehicles().empty()) {
      Vehicle v = s.vehicles()[static_cast<size_t>(n / 3) % s.vehicles().size()];
      if (v.photos.size() == 2) std::swap(v.photos[0], v.photos[1]);
      s.saveVehicle(v);
    }
    if (n % 4 == 1 && !s.vehicles().empty()) {
      const Vehicle& v = s.vehicles()[static_cast<size_t>(n / 4) % s.vehicles().size()];
      if (v.photos.size() == 2) s.addVehiclePhoto(v.id, "extra-" + std::to_string(n) + std::string(40 * 1024, 'x'));
    }
    if (n % 4 == 3) {
      for (const Vehicle& v : s.vehicles())
        if (v.photos.size() == 3) {
          s.removeVehiclePhoto(v.id, 2);
          break;
        }
    }
    s.saveProfile("Shop " + std::to_string(n));
    s.flush();
  }
}

// Where Windows starts the writer: this program again, running only this.
TEST(DurableSaveWriter, WritesUntilKilled) {
  const auto dir = platform::envVar(kWriterFolder);
  if (!dir) GTEST_SKIP() << "the writer process of the DurableSave tests; runs only when they start it";
  writeUntilKilled(*dir);
}

// A shop of vehicles with photos: a document of several megabytes that the
// writer hands over as hundreds of pieces, most of them the photos' own
// buffers. Some photos are long enough for the streaming reader to hand their
// pages back, and one needs escaping, so it cannot go out as it is held.
std::string photoShop(std::vector<std::string>& photos) {
  std::string doc;
  JsonWriter w(doc);
  w.beginObject();
  w.key("vehicles");
  w.beginArray();
  for (int i = 1; i <= 60; ++i) {
    Vehicle v;
    v.id = i;
    v.uid = "v" + std::to_string(i);
    v.make = "Make " + std::to_string(i);
    for (int p = 0; p < 2; ++p) {
      std::string photo((i % 3 == 0 ? 80 : 48) * 1024, static_cast<char>('A' + (i + p) % 26));
      if (i == 7 && p == 1) photo.replace(100, 4, "\"\\\n/");
      photos.push_back(photo);
      v.photos.push_back(photo);
      v.photoUids.push_back("p" + std::to_string(i) + "-" + std::to_string(p));
    }
    v.writeJson(w);
  }
  w.endArray();
  w.key("profile");
  w.beginObject();
  w.field("shopName", "Shop 0");
  w.endObject();
  w.endObject();
  return doc;
}

// Restores the reader's bound for streaming when a test is done with it.
class StreamAbove {
 public:
  explicit StreamAbove(size_t bytes) : old_(JsonDocumentReader::setStreamAbove(bytes)) {}
  ~StreamAbove() { JsonDocumentReader::setStreamAbove(old_); }

 private:
  size_t old_;
};

class DurableSave : public ::testing::TestWithParam<bool> {};

TEST_P(DurableSave, KilledAtAnyMomentTheStoreHoldsTheOldOrTheNewDocument) {
  // Both readers: the full one, and the streaming one large shops are read with.
  StreamAbove bound(GetParam() ? 0 : SIZE_MAX);
  Folder dir;
  ASSERT_FALSE(dir.path().empty());
  std::vector<std::string> photos;
  {
    FilePreferences seed(dir.path());
    ASSERT_TRUE(seed.open());
    ASSERT_TRUE(seed.setString(kStoreKey, photoShop(photos)));
  }
  // Kills land at different points of the child's load, commits, writes and
  // renames. A new Windows process takes a while to start (longer under
  // Wine), so there the delays count from its first write.
  for (int delayMs : {0, 3, 11, 27, 45, 70, 110, 160, 230}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    ChildProcess writer([&] { writeUntilKilled(dir.path()); }, "DurableSaveWriter.WritesUntilKilled", kWriterFolder,
                        dir.path());
    ASSERT_TRUE(writer.started());
#ifdef _WIN32
    {
      FilePreferences seen(dir.path());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!seen.getInt(kWriterStarted) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(seen.getInt(kWriterStarted)) << "the writer never started";
    }
#endif
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    writer.kill();

    auto prefs = std::make_shared<FilePreferences>(dir.path());
    MotorStore after;
    after.init(prefs);
    ASSERT_EQ(after.problemText(), "");
    // Every photo the document names was on disk before it.
    EXPECT_EQ(after.missingPhotoFiles(), 0u);
    ASSERT_EQ(after.vehicles().size(), 60u);
    EXPECT_EQ(after.shopName().rfind("Shop ", 0), 0u) << after.shopName();
    size_t k = 0;
    for (const Vehicle& v : after.vehicles()) {
      ASSERT_TRUE(v.photos.size() == 2u || v.photos.size() == 3u) << v.photos.size();
      if (v.photos.size() == 3u) {
        EXPECT_EQ(v.photos[2].str().rfind("extra-", 0), 0u) << "vehicle " << v.id;
        EXPECT_EQ(v.photoUids.size(), 3u);
      }
      const std::string& a = photos[k++];
      const std::string& b = photos[k++];
      const bool kept = v.photos[0].str() == a && v.photos[1].str() == b;
      const bool swapped = v.photos[0].str() == b && v.photos[1].str() == a;
      EXPECT_TRUE(kept || swapped) << "vehicle " << v.id;
    }
    // A killed writer's half-written temporary file goes at the next locked
    // open; the values stay.
    prefs->sweepStaleTemps();
    for (const std::string& name : platform::listFolder(dir.path()))
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    for (const std::string& name : platform::listFolder(prefs->blobFolder()))
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    // The next save leaves exactly the files its document names: one the
    // killed writer wrote but never named goes.
    after.saveProfile("Shop checked");
    ASSERT_TRUE(after.flush());
    std::set<std::string> named;
    for (const Vehicle& v : after.vehicles())
      for (const PhotoData& p : v.photos) named.insert(p.contentKey());
    const auto onDisk = prefs->blobNames();
    EXPECT_EQ(std::set<std::string>(onDisk.begin(), onDisk.end()), named);
    prefs->remove(kWriterStarted);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, DurableSave, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "streaming" : "whole"); });

}  // namespace
}  // namespace motors
