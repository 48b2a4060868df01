#include "core/store/motor_store.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <unordered_set>

#include <thread>

#include "core/json/fnv.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/platform/system.h"
#include "core/prefs/preferences.h"
#include "core/log/edit_log.h"
#include "core/store/document_writer.h"

namespace motors {

namespace {

template <class T>
std::shared_ptr<const std::string> encode(const T& r) {
  auto s = std::make_shared<std::string>();
  JsonWriter w(*s);
  r.writeJson(w);
  return s;
}

// A vehicle's cached text holds "[]" for its photos: they are spliced in
// from their own buffers when the document is written (see snapshot()).
std::shared_ptr<const std::string> encode(const Vehicle& v) {
  static const std::string kNoPhotos = "[]";
  auto s = std::make_shared<std::string>();
  JsonWriter w(*s);
  v.writeJson(w, &kNoPhotos);
  return s;
}

}  // namespace

// The content of a store document, decoded and encoded again, ready to be
// taken over by a store.
namespace {

// One vector of records per list of the table, in its order.
template <class Table>
struct RecordVectors;
template <class... Lists>
struct RecordVectors<std::tuple<Lists...>> {
  using type = std::tuple<std::vector<typename Lists::Record>...>;
};

}  // namespace

struct LoadedDocument {
  RecordVectors<std::remove_const_t<decltype(StoreLists::kTable)>>::type records;
  std::string profile[6];
  // The dealer's UPI ID, authorisation number and its valid-till date.
  std::string dealer[3];
  GstSettings gst;
  // Encoded record texts per list (in list order), empty when not encoded,
  // and the same texts joined in the lists' chunks.
  std::vector<std::shared_ptr<const std::string>> texts[StoreLists::kCount];
  std::vector<std::shared_ptr<const std::string>> chunks[StoreLists::kCount];

  std::vector<Vehicle>& vehicles() { return std::get<std::vector<Vehicle>>(records); }

  bool hadText = false;     // a non-empty document was stored
  bool readable = true;     // and it could be read
  std::string problemText;  // why it could not
  std::string problemKey;   // where its text was kept
  bool keptAside = true;    // false when keeping it aside failed
  // The photo files the document named and that were read.
  std::vector<std::string> photoFiles;
  size_t missingPhotos = 0;  // named, but not found
};

namespace {

bool isObjectDoc(const JsonDocumentReader& r) { return r.rootIsObject(); }
std::optional<JsonValue> memberOf(const JsonDocumentReader& r, const char* key) { return r.member(key); }

template <class T>
bool decodeList(const JsonDocumentReader& doc, const char* key, std::vector<T>& out, std::string* error) {
  out.clear();
  if (!doc.hasMember(key) || doc.memberIsNull(key)) return true;
  if (!doc.memberIsArray(key)) {
    if (error) *error = std::string("\"") + key + "\" is not a list";
    return false;
  }
  out.reserve(doc.arraySize(key));
  size_t index = 0;
  return doc.forEachElement(key, [&](const JsonValue& e) {
    std::optional<T> r;
    if (e.isObject()) r = T::fromJson(e);
    if (!r) {
      if (error)
        *error = std::string("\"") + key + "\" item " + std::to_string(index) +
                 (e.isObject() ? " cannot be read" : " is not an object");
      return false;
    }
    out.push_back(std::move(*r));
    ++index;
    return true;
  });
}

template <class Doc>
bool decodeDocument(const Doc& doc, LoadedDocument& out, std::string* error) {
  if (!isObjectDoc(doc)) {
    if (error) *error = "the document is not a JSON object";
    return false;
  }
  bool ok = true;
  StoreLists::forEach([&](auto index, const auto& list) {
    if (ok) ok = decodeList(doc, list.key, std::get<decltype(index)::value>(out.records), error);
  });
  if (!ok) return false;
  static const char* kProfileKeys[] = {"shopName", "shopTagline", "shopPhone", "shopAddress", "shopLogo", "shopGstin"};
  std::optional<JsonValue> profileValue = memberOf(doc, "profile");
  const JsonValue* profile = profileValue ? &*profileValue : nullptr;
  if (profile != nullptr && !profile->isNull() && !profile->isObject()) {
    if (error) *error = "\"profile\" is not an object";
    return false;
  }
  for (int i = 0; i < 6; ++i) {
    const JsonValue* m = profile && profile->isObject() ? profile->find(kProfileKeys[i]) : nullptr;
    out.profile[i] = asS(m);
  }
  static const char* kDealerKeys[] = {"shopUpiId", "authCertNo", "authValidTill"};
  for (int i = 0; i < 3; ++i) {
    const JsonValue* m = profile && profile->isObject() ? profile->find(kDealerKeys[i]) : nullptr;
    out.dealer[i] = asS(m);
  }
  out.gst = readGstSettings(profile && profile->isObject() ? profile->find("gst") : nullptr);
  return true;
}

}  // namespace

MotorStore::MotorStore() = default;

MotorStore::~MotorStore() { writer_.reset(); }

std::string MotorStore::newUid() {
  unsigned char bytes[8];
  if (!platform::randomBytes(bytes, sizeof bytes)) {
    // No secure source at all is not something to paper over.
    std::fputs("motors: no secure random source available\n", stderr);
    std::abort();
  }
  static const char* kHex = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 0; i < 8; ++i) {
    out[static_cast<size_t>(2 * i)] = kHex[bytes[i] >> 4];
    out[static_cast<size_t>(2 * i + 1)] = kHex[bytes[i] & 15];
  }
  return out;
}

namespace {

using TextPtr = std::shared_ptr<const std::string>;

template <class T>
void encodeAllTexts(const std::vector<T>& items, std::vector<TextPtr>& out) {
  out.clear();
  out.reserve(items.size());
  for (const auto& r : items) out.push_back(encode(r));
}

// The texts joined as RecordList::collectChunks joins them.
void joinChunks(const std::vector<TextPtr>& texts, size_t chunkSize, std::vector<TextPtr>& out) {
  out.clear();
  if (chunkSize == 1) {
    out = texts;
    return;
  }
  for (size_t first = 0; first < texts.size(); first += chunkSize) {
    const size_t last = std::min(texts.size(), first + chunkSize);
    if (last - first == 1) {
      out.push_back(texts[first]);
      continue;
    }
    size_t len = 0;
    for (size_t i = first; i < last; ++i) len += texts[i]->size() + 1;
    auto joined = std::make_shared<std::string>();
    joined->reserve(len);
    for (size_t i = first; i < last; ++i) {
      if (i != first) joined->push_back(',');
      joined->append(*texts[i]);
    }
    out.push_back(std::move(joined));
  }
}

bool vehicleNeedsUids(const Vehicle& v) {
  if (v.uid.empty() || v.photoUids.size() != v.photos.size()) return true;
  for (const auto& p : v.papers)
    if (paperText(p, "uid").empty()) return true;
  return false;
}

// Every record's text and the lists' chunks, made on a few threads: this
// runs on the loader, and the shell waits for it.
void encodeDocument(LoadedDocument& doc) {
  // One task per list, the longest first, taken by a few threads in turn.
  struct Task {
    size_t records;
    std::function<void()> run;
  };
  std::vector<Task> tasks;
  StoreLists::forEach([&](auto index, const auto& list) {
    constexpr size_t I = decltype(index)::value;
    using Record = typename std::remove_cvref_t<decltype(list)>::Record;
    auto& items = std::get<I>(doc.records);
    if constexpr (std::is_same_v<Record, Vehicle>) {
      // Vehicles are chunked one by one; their photos are not encoded at all.
      tasks.push_back({items.size(), [&doc, &items] {
                         encodeAllTexts(items, doc.texts[I]);
                         joinChunks(doc.texts[I], 1, doc.chunks[I]);
                       }});
    } else {
      tasks.push_back({items.size(), [&doc, &items] {
                         encodeAllTexts(items, doc.texts[I]);
                         joinChunks(doc.texts[I], RecordList<Record>::kDefaultChunk, doc.chunks[I]);
                       }});
    }
  });
  std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.records > b.records; });
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k = next++; k < tasks.size(); k = next++) tasks[k].run();
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < 3; ++t) {
    try {
      pool.emplace_back(work);
    } catch (...) {
      break;  // no thread to be had: the rest is done here
    }
  }
  work();
  for (auto& t : pool) t.join();
}

}  // namespace

namespace {

// The marker of a stored document whose vehicles name their photos' files
// instead of holding them. Only the stored document has it: what leaves the
// store (backups, export) always holds the photos themselves.
constexpr const char* kPhotoFilesKey = "photoFiles";

bool isPhotoFileName(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Puts each named photo's file in place of its name, a few files at a time.
// False when a name is not one the store writes (a damaged document).
bool readPhotoFiles(const Preferences& prefs, LoadedDocument& doc, std::string* error) {
  std::vector<PhotoData*> named;
  for (Vehicle& v : doc.vehicles())
    for (PhotoData& p : v.photos) named.push_back(&p);
  for (PhotoData* p : named)
    if (!isPhotoFileName(p->str())) {
      if (error) *error = "a vehicle names a photo file that cannot be one";
      return false;
    }
  std::vector<char> found(named.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < named.size(); i = next++) {
      std::string name = named[i]->str();
      if (auto text = prefs.getBlob(name)) {
        *named[i] = PhotoData::fromFile(std::move(*text), std::move(name));
        found[i] = 1;
      } else {
        *named[i] = PhotoData::missingFile(std::move(name));
      }
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 0; t < std::min<size_t>(3, named.size() / 32); ++t) {
    try {
      pool.emplace_back(work);
    } catch (...) {
      break;
    }
  }
  work();
  for (auto& t : pool) t.join();
  std::unordered_set<std::string> files;
  for (size_t i = 0; i < named.size(); ++i) {
    if (found[i]) files.insert(named[i]->contentKey());
    else ++doc.missingPhotos;
  }
  doc.photoFiles.assign(files.begin(), files.end());
  return true;
}

}  // namespace

std::shared_ptr<LoadedDocument> MotorStore::readDocument(const std::shared_ptr<Preferences>& prefs,
                                                         bool encodeAll) {
  // A photo removed by a save that ran between reading the document and its
  // files (a reader without the store's lock) is found by reading again.
  std::shared_ptr<LoadedDocument> doc = readDocumentOnce(prefs, encodeAll);
  if (doc->missingPhotos > 0) doc = readDocumentOnce(prefs, encodeAll);
  return doc;
}

std::shared_ptr<LoadedDocument> MotorStore::readDocumentOnce(const std::shared_ptr<Preferences>& prefs,
                                                             bool encodeAll) {
  auto doc = std::make_shared<LoadedDocument>();
  std::optional<PaddedText> text = prefs ? prefs->getPaddedString(kStoreKey) : std::nullopt;
  // No memory to read it into counts as unreadable, never as no data.
  const bool noMemory = text && !text->valid();
  if ((!text || noMemory) && prefs) {
    // Listed but not readable as text (another user's file, a failed read):
    // seeding the demo would write over the shop's data, so start empty and
    // save nothing this session.
    auto keys = prefs->keys();
    if (noMemory || std::find(keys.begin(), keys.end(), kStoreKey) != keys.end()) {
      doc->hadText = true;
      doc->readable = false;
      doc->keptAside = false;
      doc->problemText =
          "The saved shop data could not be read, so the app started with no records; nothing will be saved in "
          "this session so it is not lost.";
      return doc;
    }
  }
  if (!text || text->size() == 0) return doc;
  doc->hadText = true;
  std::string error;
  bool decoded = false;
  bool photosApart = false;
  {
    // The reader takes the text over (the one copy of the document in
    // memory) and hands back the photos' pages as it copies them out.
    JsonDocumentReader reader;
    decoded = reader.parse(std::move(*text), &error) && decodeDocument(reader, *doc, &error);
    photosApart = decoded && reader.hasMember(kPhotoFilesKey);
    text.reset();
  }  // the text and the parser's buffers go before anything is encoded
  if (decoded && photosApart) decoded = readPhotoFiles(*prefs, *doc, &error);
  if (decoded) {
    if (encodeAll) encodeDocument(*doc);
    return doc;
  }

  // Never destroy what cannot be read: keep the text aside, start empty.
  *doc = LoadedDocument();
  doc->hadText = true;
  doc->readable = false;
  // Named by its fingerprint, so starting again keeps one copy, not one per start.
  // Read again: the reader's copy is gone.
  const std::string unreadable = prefs->getString(kStoreKey).value_or(std::string());
  doc->problemKey = std::string(kStoreKey) + ".unreadable-" + fnv1aHex(unreadable);
  // A text read again that came back empty is nothing to keep: save nothing.
  doc->keptAside = !unreadable.empty() && prefs->setString(doc->problemKey, unreadable);
  if (doc->keptAside) {
    doc->problemText = "The saved shop data could not be read (" + error +
                       "), so the app started with no records. The unreadable data was kept aside as \"" +
                       doc->problemKey + "\".";
  } else {
    doc->problemKey.clear();
    doc->problemText = "The saved shop data could not be read (" + error +
                       ") and could not be kept aside; nothing will be saved in this session so it is not lost.";
  }
  return doc;
}

// Takes over a decoded document's records, with the texts encoded along
// with it where there are any.
void MotorStore::adopt(LoadedDocument& doc) {
  StoreLists::forEach([&](auto index, const auto& list) {
    constexpr size_t I = decltype(index)::value;
    (this->*list.member).replaceAll(std::move(std::get<I>(doc.records)), std::move(doc.texts[I]),
                                    std::move(doc.chunks[I]));
  });
  for (size_t i = 0; i < vehicles_.size(); ++i)
    if (vehicleNeedsUids(vehicles_[i])) vehicles_.uidChecks_.push_back(i);
  shopName_ = std::move(doc.profile[0]);
  shopTagline_ = std::move(doc.profile[1]);
  shopPhone_ = std::move(doc.profile[2]);
  shopAddress_ = std::move(doc.profile[3]);
  shopLogo_ = std::move(doc.profile[4]);
  shopGstin_ = std::move(doc.profile[5]);
  shopUpiId_ = std::move(doc.dealer[0]);
  authCertNo_ = std::move(doc.dealer[1]);
  JsonValue till(doc.dealer[2]);
  authValidTill_ = asDate(&till);
  gst_ = std::move(doc.gst);
}

void MotorStore::finishInit(std::shared_ptr<Preferences> prefs, std::shared_ptr<LoadedDocument> doc) {
  prefs_ = std::move(prefs);
  writer_.reset();
  if (prefs_) writer_ = std::make_unique<DocumentWriter>(prefs_, kStoreKey, [this](bool ok) { reportWrite(ok); });
  if (writer_) writer_->setKnownPhotoFiles(std::move(doc->photoFiles));
  missingPhotoFiles_ = doc->missingPhotos;
  clear();
  if (!doc->hadText) {
    seedDemo();
    save();
  } else if (!doc->readable) {
    problemText_ = doc->problemText;
    problemKey_ = doc->problemKey;
    if (!doc->keptAside) writer_.reset();  // saving would overwrite the only copy
  } else {
    adopt(*doc);
  }
  loaded_ = true;
  notify();
}

void MotorStore::init(std::shared_ptr<Preferences> prefs) {
  auto doc = readDocument(prefs);
  finishInit(std::move(prefs), std::move(doc));
}

namespace {

// A list holding one id or uid twice, described; absent when there is none.
// Two records under one id would both go with a deletion of either, and two
// under one uid would be one record to the website. An empty uid is given a
// fresh one on saving.
std::optional<std::string> repeatedIdentity(const LoadedDocument& doc) {
  std::optional<std::string> found;
  StoreLists::forEach([&](auto index, const auto& list) {
    if (found) return;
    std::unordered_set<int64_t> ids;
    std::unordered_set<std::string_view> uids;
    for (const auto& r : std::get<decltype(index)::value>(doc.records)) {
      if (!ids.insert(r.id).second) {
        found = "the list \"" + std::string(list.key) + "\" holds id " + std::to_string(r.id) + " twice";
        return;
      }
      if (r.uid.empty()) continue;
      if (!uids.insert(r.uid).second) {
        std::string shown;
        appendQuoted(shown, r.uid.size() > 64 ? r.uid.substr(0, 64) + "..." : r.uid);
        found = "the list \"" + std::string(list.key) + "\" holds uid " + shown + " twice";
        return;
      }
    }
  });
  return found;
}

}  // namespace

RestoreResult MotorStore::restoreFrom(const JsonDocumentReader& reader, const JsonValue* editLogFiles) {
  // The data is decoded in full before anything is replaced, so a damaged
  // backup leaves the current content exactly as it was.
  auto doc = std::make_unique<LoadedDocument>();
  if (!decodeDocument(reader, *doc, nullptr)) return {RestoreResult::Kind::FormatError, "backup file is damaged"};
  if (auto repeated = repeatedIdentity(*doc)) return {RestoreResult::Kind::FormatError, *repeated};
  adopt(*doc);
  doc.reset();
  adoptBackupLog(editLogFiles);
  bool saved;
  {
    LogVia via(*this, "restore");
    saved = trySave();
  }
  notify();
  if (!saved) return {RestoreResult::Kind::StorageError, "storage full: restored for this session only"};
  return {};
}



void MotorStore::ensureUids() {
  // Only records made, received or edited since the last pass can lack a
  // uid: the lists note them, so a commit never walks every record.
  // Vehicles are looked at again below for their papers and photos.
  std::vector<size_t> vehicleChecks = vehicles_.takeUidChecks();
  for (size_t i : vehicleChecks)
    if (i < vehicles_.size() && vehicles_[i].uid.empty()) vehicles_.edit(i).uid = newUid();
  StoreLists::forEach([this](auto, const auto& entry) {
    using Record = typename std::remove_cvref_t<decltype(entry)>::Record;
    if constexpr (!std::is_same_v<Record, Vehicle>) {
      auto& list = this->*entry.member;
      for (size_t i : list.takeUidChecks())
        if (i < list.size() && list[i].uid.empty()) list.edit(i).uid = newUid();
      list.takeUidChecks();  // the edits just made are complete
    }
  });
  for (size_t i : vehicleChecks) {
    if (i >= vehicles_.size()) continue;
    const Vehicle& v = vehicles_[i];
    bool papersOk = true;
    for (const auto& p : v.papers)
      if (paperText(p, "uid").empty()) papersOk = false;
    bool photosOk = v.photoUids.size() == v.photos.size();
    if (papersOk && photosOk) continue;
    Vehicle& e = vehicles_.edit(i);
    for (auto& p : e.papers)
      if (paperText(p, "uid").empty()) setPaperText(p, "uid", newUid());
    while (e.photoUids.size() < e.photos.size()) e.photoUids.push_back(newUid());
    if (e.photoUids.size() > e.photos.size()) e.photoUids.resize(e.photos.size());
  }
  vehicles_.takeUidChecks();
}

namespace {

std::shared_ptr<const std::string> piece(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

}  // namespace

DocumentSnapshot MotorStore::snapshot(bool photosApart) {
  static const auto comma = piece(",");
  static const auto close = piece("]");
  static const auto opens = [] {
    std::array<std::shared_ptr<const std::string>, StoreLists::kCount> out;
    StoreLists::forEach([&out](auto index, const auto& list) {
      constexpr size_t I = decltype(index)::value;
      out[I] = piece(std::string(I == 0 ? "{\"" : ",\"") + list.key + "\":[");
    });
    return out;
  }();
  DocumentSnapshot snap;
  snap.photosApart = photosApart;
  snap.pieces.reserve(1024);
  std::vector<std::shared_ptr<const std::string>> chunks;
  auto addList = [&](size_t index, auto& list, auto encodeOne) {
    snap.add(opens[index]);
    chunks.clear();
    size_t bytes = 0;
    list.collectChunks(chunks, bytes, encodeOne);
    for (size_t k = 0; k < chunks.size(); ++k) {
      if (k) snap.add(comma);
      snap.add(chunks[k]);
    }
    snap.add(close);
  };
  auto plain = [](auto& list) {
    return [&list](size_t i) { return encode(list[i]); };
  };
  StoreLists::forEach([&](auto index, const auto& entry) {
    using Record = typename std::remove_cvref_t<decltype(entry)>::Record;
    if constexpr (std::is_same_v<Record, Vehicle>) {
      // The photos go out from the buffers the records hold, between the
      // two halves of the vehicle's cached text: an edit of other fields
      // never touches the images, and they are never copied for a save.
      static const auto openPhotos = piece("[\"");
      static const auto between = piece("\",\"");
      static const auto closePhotos = piece("\"]");
      snap.add(opens[index]);
      for (size_t i = 0; i < vehicles_.size(); ++i) {
        if (i) snap.add(comma);
        auto& text = vehicles_.texts_[i];
        if (!text) text = encode(vehicles_[i]);
        const auto& photos = vehicles_[i].photos;
        if (photos.empty()) {
          snap.add(text);
          continue;
        }
        const std::string_view whole = *text;
        const size_t at = Vehicle::photosAt(whole);
        if (at == std::string_view::npos || whole.substr(at, 2) != "[]") {
          // Not a text this store made: write the vehicle whole rather than
          // lose its photos.
          auto full = std::make_shared<std::string>();
          JsonWriter w(*full);
          if (photosApart) {
            std::string names = "[";
            for (const PhotoData& p : photos) {
              if (names.size() > 1) names.push_back(',');
              names += "\"" + p.contentKey() + "\"";
              snap.photos.push_back(p);
            }
            names.push_back(']');
            vehicles_[i].writeJson(w, &names);
          } else {
            vehicles_[i].writeJson(w);
          }
          snap.add(std::move(full));
          continue;
        }
        snap.add(text, whole.substr(0, at));
        snap.add(openPhotos);
        for (size_t k = 0; k < photos.size(); ++k) {
          if (k) snap.add(between);
          if (photosApart) snap.addPhotoName(photos[k]);
          else snap.add(photos[k].owner(), photos[k].jsonBody());
        }
        snap.add(closePhotos);
        snap.add(text, whole.substr(at + 2));  // past the "[]"
      }
      snap.add(close);
    } else if (entry.writtenWhenEmpty || !(this->*entry.member).empty()) {
      addList(index, this->*entry.member, plain(this->*entry.member));
    }
  });

  std::string profile;
  JsonWriter w(profile);
  w.key("profile");
  w.beginObject();
  w.field("shopName", shopName_);
  w.field("shopTagline", shopTagline_);
  w.field("shopPhone", shopPhone_);
  w.field("shopAddress", shopAddress_);
  w.field("shopLogo", shopLogo_);
  // Written only when set, so the documents of shops without one stay as they were.
  if (!shopGstin_.empty()) w.field("shopGstin", shopGstin_);
  // The dealer's own details, likewise only when set.
  if (!shopUpiId_.empty()) w.field("shopUpiId", shopUpiId_);
  if (!authCertNo_.empty()) w.field("authCertNo", authCertNo_);
  if (authValidTill_) w.field("authValidTill", authValidTill_->dateString());
  writeGstSettings(w, gst_);
  w.endObject();
  if (photosApart) profile += std::string(",\"") + kPhotoFilesKey + "\":1";
  snap.add(piece("," + profile + "}"));
  return snap;
}

std::string MotorStore::toJson() { return snapshot().join(); }

uint64_t MotorStore::queueSave() {
  ensureUids();
  if (!writer_) return 0;
  DocumentSnapshot snap = snapshot(prefs_->keepsBlobs());
  // Queued before the document: the writer makes it durable first.
  logChanges(writer_->nextSeq());
  return writer_->submit(std::move(snap));
}

bool MotorStore::trySave() {
  try {
    uint64_t seq = queueSave();
    if (seq == 0) return false;
    return writer_->waitFor(seq);
  } catch (...) {
    // No memory for the document's snapshot: nothing was written.
    reportWrite(false);
    return false;
  }
}

uint64_t MotorStore::save() {
  // The durable write finishes in the background; a failed one is retried
  // by the next commit, which writes the whole document again. Either way
  // the owner hears how it went.
  try {
    return queueSave();
  } catch (...) {
    reportWrite(false);
    return 0;
  }
}

std::optional<bool> MotorStore::writeOutcome(uint64_t seq) const {
  if (seq == 0 || !writer_) return false;
  return writer_->outcome(seq);
}

void MotorStore::setWriteListener(std::function<void(bool ok)> fn) {
  std::lock_guard lock(writeMu_);
  writeListener_ = std::move(fn);
}

void MotorStore::reportWrite(bool ok) {
  std::lock_guard lock(writeMu_);
  if (writeListener_) writeListener_(ok);
}

bool MotorStore::flush() { return writer_ ? writer_->flush() : false; }

void MotorStore::notify() {
  // A listener may add or remove listeners while being called.
  auto copy = listeners_;
  for (auto& [id, fn] : copy)
    if (listeners_.count(id) && fn) fn();
}

void MotorStore::commit() {
  save();
  notify();
  if (onLocalChange) onLocalChange();
}

uint64_t MotorStore::commitFromSync() {
  LogVia via(*this, "sync");
  const uint64_t seq = save();
  notify();
  return seq;
}

const std::vector<uint32_t>* MotorStore::jobLineIndexes(int64_t jobId) const {
  if (jobLinesVersion_ != jobParts_.version()) {
    jobLines_.clear();
    for (size_t i = 0; i < jobParts_.size(); ++i) jobLines_[jobParts_[i].jobId].push_back(static_cast<uint32_t>(i));
    jobLinesVersion_ = jobParts_.version();
  }
  auto it = jobLines_.find(jobId);
  return it == jobLines_.end() ? nullptr : &it->second;
}

int MotorStore::addListener(std::function<void()> fn) {
  int id = nextListener_++;
  listeners_[id] = std::move(fn);
  return id;
}

void MotorStore::removeListener(int handle) { listeners_.erase(handle); }

void MotorStore::clear() {
  StoreLists::forEach([this](auto, const auto& list) { (this->*list.member).clear(); });
  shopName_.clear();
  shopTagline_.clear();
  shopPhone_.clear();
  shopAddress_.clear();
  shopLogo_.clear();
  shopGstin_.clear();
  shopUpiId_.clear();
  authCertNo_.clear();
  authValidTill_.reset();
  gst_ = GstSettings{};
}

void MotorStore::clearAll() {
  LogVia via(*this, "clear");
  clear();
  commit();
}

void MotorStore::resetAll() {
  LogVia via(*this, "reset");
  clear();
  seedDemo();
  commit();
}

void MotorStore::saveProfile(const std::string& name, std::optional<std::string> tagline,
                             std::optional<std::string> phone, std::optional<std::string> address,
                             std::optional<std::string> logo, std::optional<std::string> gstin) {
  shopName_ = name;
  if (tagline) shopTagline_ = std::move(*tagline);
  if (phone) shopPhone_ = std::move(*phone);
  if (address) shopAddress_ = std::move(*address);
  if (logo) shopLogo_ = std::move(*logo);
  if (gstin) shopGstin_ = std::move(*gstin);
  commit();
}

}  // namespace motors
