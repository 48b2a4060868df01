#pragma once

// Sync tests: a "device" is a store with its own preferences, sync state and
// wire cache; a small website stand-in keeps the records it was sent and
// answers with what changed since a cursor.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/sync/sync_exchange.h"
#include "core/sync/wire.h"
#include "core/time/local_date_time.h"

namespace motors::sync_test {

inline JsonValue parsed(const std::string& text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.value.has_value()) << r.error << "\n" << text;
  return r.value ? *r.value : JsonValue();
}

struct Device {
  std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
  std::unique_ptr<MotorStore> store = std::make_unique<MotorStore>();
  SyncState state;
  WireCache cache;

  // A store over a document; "" seeds the demo shop.
  explicit Device(const std::string& document) {
    if (!document.empty()) prefs->setString(kStoreKey, document);
    store->init(prefs);
  }
  MotorStore& s() { return *store; }

  SyncRequest request() {
    prepareSync(*store, state, false);
    return buildSyncRequest(*store, state, cache);
  }
  JsonValue requestBody() { return parsed(request().body); }

  // The client's steps after the website accepted req and answered.
  // Photos are fetched from downloads by url; missing ones fail.
  void finish(const SyncRequest& req, const std::string& answerText,
              const std::map<std::string, std::string>& downloads = {}) {
    recordSent(state, req);
    std::string error;
    auto answer = readSyncAnswer(parsed(answerText), &error);
    ASSERT_TRUE(answer) << error;
    for (const PhotoDownload& d : applySyncRecords(*store, *answer)) {
      auto it = downloads.find(d.url);
      if (it != downloads.end()) store->syncAttachPhoto(d.vehicleUid, d.photoUid, it->second);
    }
    finishSyncAnswer(*store, state, cache, *answer);
    completeSync(state, *answer, LocalDateTime::now());
    state.persist(*prefs);
    store->commitFromSync();
  }
  // One exchange whose answer is given.
  void exchange(const std::string& answerText, const std::map<std::string, std::string>& downloads = {}) {
    SyncRequest req = request();
    finish(req, answerText, downloads);
  }
};

// The website's side, reduced to what an exchange needs: it keeps the last
// form of every item it was sent and answers with the items changed and
// deleted since the cursor, leaving out what the request itself carried.
class FakeWebsite {
 public:
  JsonValue exchange(const std::string& body) {
    JsonValue req = parsed(body);
    const JsonValue* since = req.find("since");
    const int64_t from = since && !since->isNull() ? std::stoll(since->asString()) : 0;
    std::set<std::string> carried;
    if (const JsonValue* changes = req.find("changes"))
      for (const auto& [kind, list] : changes->asObject())
        for (const JsonValue& item : list.asArray()) {
          const std::string key = kind + ":" + item.find("uid")->asString();
          items_[key] = {item, ++seq_};
          deletedAt_.erase(key);
          carried.insert(key);
        }
    if (const JsonValue* deleted = req.find("deleted"))
      for (const JsonValue& d : deleted->asArray()) {
        const std::string key = d.find("kind")->asString() + ":" + d.find("uid")->asString();
        items_.erase(key);
        photos_.erase(d.find("uid")->asString());
        deletedAt_[key] = ++seq_;
        carried.insert(key);
      }
    if (const JsonValue* p = req.find("profile")) {
      // Empty texts do not wipe what the shop entered elsewhere.
      for (const auto& [k, v] : p->asObject())
        if (!v.asString().empty()) profile_.set(k, v);
      profileSeq_ = ++seq_;
    }

    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.key("records");
    w.beginObject();
    std::map<std::string, std::vector<const JsonValue*>> byKind;
    std::vector<std::string> kinds;
    for (const auto& [key, item] : items_) {
      if (item.seq <= from || carried.count(key)) continue;
      const std::string kind = key.substr(0, key.find(':'));
      if (!byKind.count(kind)) kinds.push_back(kind);
      byKind[kind].push_back(&item.value);
    }
    for (const auto& kind : kinds) {
      w.key(kind);
      w.beginArray();
      for (const JsonValue* v : byKind[kind]) {
        JsonValue item = *v;
        item.set("updated_at", "2025-01-31T10:00:00");
        w.value(item);
      }
      w.endArray();
    }
    w.endObject();
    w.key("deleted");
    w.beginArray();
    for (const auto& [key, at] : deletedAt_) {
      if (at <= from || carried.count(key)) continue;
      w.beginObject();
      w.field("kind", key.substr(0, key.find(':')));
      w.field("uid", key.substr(key.find(':') + 1));
      w.endObject();
    }
    w.endArray();
    w.field("cursor", std::to_string(seq_));
    if (profileSeq_ > from && !profile_.asObject().empty()) {
      w.key("profile");
      w.value(profile_);
    }
    w.endObject();
    return parsed(out);
  }

  void uploadPhoto(const std::string& body) {
    JsonValue p = parsed(body);
    const std::string uid = p.find("uid")->asString();
    photos_[uid] = p.find("data")->asString();
    JsonValue item(JsonValue::Object{});
    item.set("uid", uid);
    item.set("vehicle_uid", *p.find("vehicle_uid"));
    item.set("url", "/photos/" + uid);
    items_["photo:" + uid] = {item, ++seq_};
  }

  const std::map<std::string, std::string>& photoFiles() {
    files_.clear();
    for (const auto& [uid, data] : photos_) files_["/photos/" + uid] = data;
    return files_;
  }

  // One whole exchange of a device, photos included, as the client runs it.
  void sync(Device& d, bool replaceLocal = false) {
    prepareSync(d.s(), d.state, replaceLocal);
    SyncRequest req = buildSyncRequest(d.s(), d.state, d.cache);
    JsonValue answer = exchange(req.body);
    recordSent(d.state, req);
    std::string error;
    auto a = readSyncAnswer(answer, &error);
    ASSERT_TRUE(a) << error;
    const auto& files = photoFiles();
    for (const PhotoDownload& dl : applySyncRecords(d.s(), *a)) {
      auto it = files.find(dl.url);
      if (it != files.end()) d.s().syncAttachPhoto(dl.vehicleUid, dl.photoUid, it->second);
    }
    finishSyncAnswer(d.s(), d.state, d.cache, *a);
    for (const PhotoUpload& up : photosToPush(d.s(), d.state)) {
      auto body = photoUploadBody(d.s(), up);
      ASSERT_TRUE(body);
      uploadPhoto(*body);
      recordPhotoUpload(d.state, up.photoUid);
    }
    completeSync(d.state, *a, LocalDateTime::now());
    d.state.persist(*d.prefs);
    d.s().commitFromSync();
  }

 private:
  struct Item {
    JsonValue value;
    int64_t seq = 0;
  };
  std::map<std::string, Item> items_;
  std::map<std::string, int64_t> deletedAt_;
  std::map<std::string, std::string> photos_;
  std::map<std::string, std::string> files_;
  JsonValue profile_{JsonValue::Object{}};
  int64_t profileSeq_ = 0;
  int64_t seq_ = 0;
};

}  // namespace motors::sync_test
