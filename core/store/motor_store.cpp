#include "core/store/motor_store.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "core/json/fnv.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/prefs/preferences.h"
#include "core/store/document_writer.h"

namespace motors {

namespace {

constexpr const char* kListKeys[] = {"vehicles", "sales",   "parts",          "partMoves", "jobs",
                                     "jobParts", "appointments", "expenses",  "vendors",   "purchaseOrders",
                                     "poLines",  "enquiries",    "payments",  "cares",     "reminders"};

bool secureRandom(unsigned char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(buf + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(r);
  }
  if (got == n) return true;
  // Kernels without getrandom: the same source through its device.
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (got < n) {
    ssize_t r = ::read(fd, buf + got, n - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  return got == n;
}

template <class T>
std::shared_ptr<const std::string> encode(const T& r) {
  auto s = std::make_shared<std::string>();
  JsonWriter w(*s);
  r.writeJson(w);
  return s;
}

}  // namespace

// The content of a store document, decoded and encoded again, ready to be
// taken over by a store.
struct LoadedDocument {
  std::vector<Vehicle> vehicles;
  std::vector<Sale> sales;
  std::vector<Part> parts;
  std::vector<PartMove> partMoves;
  std::vector<Job> jobs;
  std::vector<JobPart> jobParts;
  std::vector<Appointment> appointments;
  std::vector<Expense> expenses;
  std::vector<Vendor> vendors;
  std::vector<PurchaseOrder> purchaseOrders;
  std::vector<POLine> poLines;
  std::vector<Enquiry> enquiries;
  std::vector<Payment> payments;
  std::vector<CareVehicle> cares;
  std::vector<Reminder> reminders;
  std::string profile[6];
  std::vector<std::shared_ptr<const std::string>> photoTexts;  // per vehicle, null when not encoded
  // Encoded record texts per list (in list order), empty when not encoded,
  // and the same texts joined in the lists' chunks.
  std::vector<std::shared_ptr<const std::string>> texts[15];
  std::vector<std::shared_ptr<const std::string>> chunks[15];

  bool hadText = false;     // a non-empty document was stored
  bool readable = true;     // and it could be read
  std::string problemText;  // why it could not
  std::string problemKey;   // where its text was kept
  bool keptAside = true;    // false when keeping it aside failed
};

namespace {

bool isObjectDoc(const JsonValue& v) { return v.isObject(); }
bool isObjectDoc(const JsonDocumentReader& r) { return r.rootIsObject(); }
std::optional<JsonValue> memberOf(const JsonValue& v, const char* key) {
  const JsonValue* m = v.find(key);
  return m ? std::optional<JsonValue>(*m) : std::nullopt;
}
std::optional<JsonValue> memberOf(const JsonDocumentReader& r, const char* key) { return r.member(key); }

template <class T>
bool decodeList(const JsonValue& doc, const char* key, std::vector<T>& out, std::string* error) {
  out.clear();
  const JsonValue* v = doc.find(key);
  if (v == nullptr || v->isNull()) return true;  // a missing list is an empty one
  if (!v->isArray()) {
    if (error) *error = std::string("\"") + key + "\" is not a list";
    return false;
  }
  out.reserve(v->asArray().size());
  size_t index = 0;
  for (const JsonValue& e : v->asArray()) {
    if (!e.isObject()) {
      if (error) *error = std::string("\"") + key + "\" item " + std::to_string(index) + " is not an object";
      return false;
    }
    auto r = T::fromJson(e);
    if (!r) {
      if (error) *error = std::string("\"") + key + "\" item " + std::to_string(index) + " cannot be read";
      return false;
    }
    out.push_back(std::move(*r));
    ++index;
  }
  return true;
}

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

// Works for a whole document value and for the streaming reader alike.
template <class Doc>
bool decodeDocument(const Doc& doc, LoadedDocument& out, std::string* error) {
  if (!isObjectDoc(doc)) {
    if (error) *error = "the document is not a JSON object";
    return false;
  }
  bool ok = decodeList(doc, kListKeys[0], out.vehicles, error) && decodeList(doc, kListKeys[1], out.sales, error) &&
            decodeList(doc, kListKeys[2], out.parts, error) && decodeList(doc, kListKeys[3], out.partMoves, error) &&
            decodeList(doc, kListKeys[4], out.jobs, error) && decodeList(doc, kListKeys[5], out.jobParts, error) &&
            decodeList(doc, kListKeys[6], out.appointments, error) &&
            decodeList(doc, kListKeys[7], out.expenses, error) && decodeList(doc, kListKeys[8], out.vendors, error) &&
            decodeList(doc, kListKeys[9], out.purchaseOrders, error) &&
            decodeList(doc, kListKeys[10], out.poLines, error) &&
            decodeList(doc, kListKeys[11], out.enquiries, error) &&
            decodeList(doc, kListKeys[12], out.payments, error) && decodeList(doc, kListKeys[13], out.cares, error) &&
            decodeList(doc, kListKeys[14], out.reminders, error);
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
  return true;
}

}  // namespace

MotorStore::MotorStore() = default;

MotorStore::~MotorStore() { writer_.reset(); }

std::string MotorStore::newUid() {
  unsigned char bytes[8];
  if (!secureRandom(bytes, sizeof bytes)) {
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
  auto vehicles = [&doc] {
    doc.texts[0].clear();
    doc.texts[0].reserve(doc.vehicles.size());
    for (size_t i = 0; i < doc.vehicles.size(); ++i) {
      auto t = std::make_shared<std::string>();
      JsonWriter w(*t);
      doc.vehicles[i].writeJson(w, doc.photoTexts[i].get());
      doc.texts[0].push_back(std::move(t));
    }
    joinChunks(doc.texts[0], 1, doc.chunks[0]);
  };
  auto list = [&doc](size_t index, const auto& items) {
    encodeAllTexts(items, doc.texts[index]);
    joinChunks(doc.texts[index], RecordList<Sale>::kDefaultChunk, doc.chunks[index]);
  };
  // Four groups of about equal weight on S-like shops.
  std::vector<std::function<void()>> groups = {
      [&] {
        vehicles();
        list(1, doc.sales);
        list(2, doc.parts);
        list(4, doc.jobs);
        list(6, doc.appointments);
        list(8, doc.vendors);
      },
      [&] { list(3, doc.partMoves); },
      [&] {
        list(5, doc.jobParts);
        list(7, doc.expenses);
        list(9, doc.purchaseOrders);
        list(10, doc.poLines);
        list(11, doc.enquiries);
        list(12, doc.payments);
      },
      [&] {
        list(13, doc.cares);
        list(14, doc.reminders);
      },
  };
  std::vector<std::thread> pool;
  for (size_t g = 1; g < groups.size(); ++g) {
    try {
      pool.emplace_back(groups[g]);
    } catch (...) {
      groups[g]();  // no thread to be had: do it here
    }
  }
  groups[0]();
  for (auto& t : pool) t.join();
}

}  // namespace

std::shared_ptr<LoadedDocument> MotorStore::readDocument(const std::shared_ptr<Preferences>& prefs,
                                                         bool encodeAll) {
  auto doc = std::make_shared<LoadedDocument>();
  std::optional<std::string> text = prefs ? prefs->getString(kStoreKey) : std::nullopt;
  if (!text && prefs) {
    // Listed but not readable as text (another user's file, a failed read):
    // seeding the demo would write over the shop's data, so start empty and
    // save nothing this session.
    auto keys = prefs->keys();
    if (std::find(keys.begin(), keys.end(), kStoreKey) != keys.end()) {
      doc->hadText = true;
      doc->readable = false;
      doc->keptAside = false;
      doc->problemText =
          "The saved shop data could not be read, so the app started with no records; nothing will be saved in "
          "this session so it is not lost.";
      return doc;
    }
  }
  if (!text || text->empty()) return doc;
  doc->hadText = true;
  std::string error;
  bool decoded = false;
  {
    JsonDocumentReader reader;
    bool parsed = reader.parse(*text, &error);
    // The parser holds what it needs: the text goes before decoding, unless
    // it has to be kept aside below.
    if (parsed) std::string().swap(*text);
    decoded = parsed && decodeDocument(reader, *doc, &error);
    if (parsed && !decoded) text = prefs->getString(kStoreKey);
  }  // the parser's copy goes before anything is encoded
  if (decoded) {
    // Photos are the bulk of a large shop's document: encode them here,
    // off the UI thread, so the first change after start does not.
    doc->photoTexts.reserve(doc->vehicles.size());
    for (const auto& v : doc->vehicles)
      doc->photoTexts.push_back(v.photos.empty() ? nullptr : std::make_shared<const std::string>(v.photosJson()));
    if (encodeAll) encodeDocument(*doc);
    return doc;
  }

  // Never destroy what cannot be read: keep the text aside, start empty.
  *doc = LoadedDocument();
  doc->hadText = true;
  doc->readable = false;
  // Named by its fingerprint, so starting again keeps one copy, not one per start.
  static const std::string kNothing;
  const std::string& unreadable = text ? *text : kNothing;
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
  vehicles_.replaceAll(std::move(doc.vehicles), std::move(doc.texts[0]), std::move(doc.chunks[0]));
  for (size_t i = 0; i < doc.photoTexts.size() && i < vehicles_.size(); ++i)
    vehicles_.bulk_[i] = std::move(doc.photoTexts[i]);
  for (size_t i = 0; i < vehicles_.size(); ++i)
    if (vehicleNeedsUids(vehicles_[i])) vehicles_.uidChecks_.push_back(i);
  sales_.replaceAll(std::move(doc.sales), std::move(doc.texts[1]), std::move(doc.chunks[1]));
  parts_.replaceAll(std::move(doc.parts), std::move(doc.texts[2]), std::move(doc.chunks[2]));
  partMoves_.replaceAll(std::move(doc.partMoves), std::move(doc.texts[3]), std::move(doc.chunks[3]));
  jobs_.replaceAll(std::move(doc.jobs), std::move(doc.texts[4]), std::move(doc.chunks[4]));
  jobParts_.replaceAll(std::move(doc.jobParts), std::move(doc.texts[5]), std::move(doc.chunks[5]));
  appointments_.replaceAll(std::move(doc.appointments), std::move(doc.texts[6]), std::move(doc.chunks[6]));
  expenses_.replaceAll(std::move(doc.expenses), std::move(doc.texts[7]), std::move(doc.chunks[7]));
  vendors_.replaceAll(std::move(doc.vendors), std::move(doc.texts[8]), std::move(doc.chunks[8]));
  purchaseOrders_.replaceAll(std::move(doc.purchaseOrders), std::move(doc.texts[9]), std::move(doc.chunks[9]));
  poLines_.replaceAll(std::move(doc.poLines), std::move(doc.texts[10]), std::move(doc.chunks[10]));
  enquiries_.replaceAll(std::move(doc.enquiries), std::move(doc.texts[11]), std::move(doc.chunks[11]));
  payments_.replaceAll(std::move(doc.payments), std::move(doc.texts[12]), std::move(doc.chunks[12]));
  cares_.replaceAll(std::move(doc.cares), std::move(doc.texts[13]), std::move(doc.chunks[13]));
  reminders_.replaceAll(std::move(doc.reminders), std::move(doc.texts[14]), std::move(doc.chunks[14]));
  shopName_ = std::move(doc.profile[0]);
  shopTagline_ = std::move(doc.profile[1]);
  shopPhone_ = std::move(doc.profile[2]);
  shopAddress_ = std::move(doc.profile[3]);
  shopLogo_ = std::move(doc.profile[4]);
  shopGstin_ = std::move(doc.profile[5]);
}

void MotorStore::finishInit(std::shared_ptr<Preferences> prefs, std::shared_ptr<LoadedDocument> doc) {
  prefs_ = std::move(prefs);
  writer_.reset();
  if (prefs_) writer_ = std::make_unique<DocumentWriter>(prefs_, kStoreKey, [this](bool ok) { reportWrite(ok); });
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

bool MotorStore::fromJson(const JsonValue& document, std::string* error) {
  LoadedDocument doc;
  if (!decodeDocument(document, doc, error)) return false;
  adopt(doc);
  return true;
}


void MotorStore::ensureUids() {
  // Only records made, received or edited since the last pass can lack a
  // uid: the lists note them, so a commit never walks every record.
  auto fill = [](auto& list) {
    for (size_t i : list.takeUidChecks())
      if (i < list.size() && list[i].uid.empty()) list.edit(i).uid = newUid();
    list.takeUidChecks();  // the edits just made are complete
  };
  std::vector<size_t> vehicleChecks = vehicles_.takeUidChecks();
  for (size_t i : vehicleChecks)
    if (i < vehicles_.size() && vehicles_[i].uid.empty()) vehicles_.edit(i).uid = newUid();
  fill(sales_);
  fill(parts_);
  fill(partMoves_);
  fill(jobs_);
  fill(jobParts_);
  fill(appointments_);
  fill(expenses_);
  fill(vendors_);
  fill(purchaseOrders_);
  fill(poLines_);
  fill(enquiries_);
  fill(payments_);
  fill(cares_);
  fill(reminders_);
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

Vehicle& MotorStore::editVehicle(size_t i, bool photosChanged) { return vehicles_.edit(i, photosChanged); }

namespace {

std::shared_ptr<const std::string> piece(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

}  // namespace

DocumentSnapshot MotorStore::snapshot() {
  static const auto comma = piece(",");
  static const auto close = piece("]");
  static const std::shared_ptr<const std::string> opens[15] = {
      piece("{\"vehicles\":["),   piece(",\"sales\":["),    piece(",\"parts\":["),        piece(",\"partMoves\":["),
      piece(",\"jobs\":["),       piece(",\"jobParts\":["), piece(",\"appointments\":["), piece(",\"expenses\":["),
      piece(",\"vendors\":["),    piece(",\"purchaseOrders\":["), piece(",\"poLines\":["), piece(",\"enquiries\":["),
      piece(",\"payments\":["),   piece(",\"cares\":["),    piece(",\"reminders\":[")};
  DocumentSnapshot snap;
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
  // Vehicles keep their encoded photos apart, so an edit of other fields
  // never re-encodes the images.
  addList(0, vehicles_, [this](size_t i) -> std::shared_ptr<const std::string> {
    if (!vehicles_.bulk_[i]) vehicles_.bulk_[i] = piece(vehicles_[i].photosJson());
    auto s = std::make_shared<std::string>();
    s->reserve(1024 + vehicles_.bulk_[i]->size());
    JsonWriter w(*s);
    vehicles_[i].writeJson(w, vehicles_.bulk_[i].get());
    return s;
  });
  addList(1, sales_, plain(sales_));
  addList(2, parts_, plain(parts_));
  addList(3, partMoves_, plain(partMoves_));
  addList(4, jobs_, plain(jobs_));
  addList(5, jobParts_, plain(jobParts_));
  addList(6, appointments_, plain(appointments_));
  addList(7, expenses_, plain(expenses_));
  addList(8, vendors_, plain(vendors_));
  addList(9, purchaseOrders_, plain(purchaseOrders_));
  addList(10, poLines_, plain(poLines_));
  addList(11, enquiries_, plain(enquiries_));
  addList(12, payments_, plain(payments_));
  addList(13, cares_, plain(cares_));
  addList(14, reminders_, plain(reminders_));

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
  w.endObject();
  snap.add(piece("," + profile + "}"));
  return snap;
}

std::string MotorStore::toJson() { return snapshot().join(); }

uint64_t MotorStore::queueSave() {
  ensureUids();
  if (!writer_) return 0;
  return writer_->submit(snapshot());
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

void MotorStore::save() {
  // The durable write finishes in the background; a failed one is retried
  // by the next commit, which writes the whole document again. Either way
  // the owner hears how it went.
  try {
    queueSave();
  } catch (...) {
    reportWrite(false);
  }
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

void MotorStore::commitFromSync() {
  save();
  notify();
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
  vehicles_.clear();
  sales_.clear();
  parts_.clear();
  partMoves_.clear();
  jobs_.clear();
  jobParts_.clear();
  appointments_.clear();
  expenses_.clear();
  vendors_.clear();
  purchaseOrders_.clear();
  poLines_.clear();
  enquiries_.clear();
  payments_.clear();
  cares_.clear();
  reminders_.clear();
  shopName_.clear();
  shopTagline_.clear();
  shopPhone_.clear();
  shopAddress_.clear();
  shopLogo_.clear();
  shopGstin_.clear();
}

void MotorStore::clearAll() {
  clear();
  commit();
}

void MotorStore::resetAll() {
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
