#include "core/store/motor_store.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
  std::string profile[5];

  bool hadText = false;     // a non-empty document was stored
  bool readable = true;     // and it could be read
  std::string problemText;  // why it could not
  std::string problemKey;   // where its text was kept
  bool keptAside = true;    // false when keeping it aside failed
};

namespace {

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

bool decodeDocument(const JsonValue& doc, LoadedDocument& out, std::string* error) {
  if (!doc.isObject()) {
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
  static const char* kProfileKeys[] = {"shopName", "shopTagline", "shopPhone", "shopAddress", "shopLogo"};
  const JsonValue* profile = doc.find("profile");
  if (profile != nullptr && !profile->isNull() && !profile->isObject()) {
    if (error) *error = "\"profile\" is not an object";
    return false;
  }
  for (int i = 0; i < 5; ++i) {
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

std::shared_ptr<LoadedDocument> MotorStore::readDocument(const std::shared_ptr<Preferences>& prefs) {
  auto doc = std::make_shared<LoadedDocument>();
  std::optional<std::string> text = prefs ? prefs->getString(kStoreKey) : std::nullopt;
  if (!text || text->empty()) return doc;
  doc->hadText = true;
  JsonParseResult parsed = parseJson(*text);
  std::string error;
  if (parsed.value && decodeDocument(*parsed.value, *doc, &error)) return doc;
  if (!parsed.value) error = parsed.error;

  // Never destroy what cannot be read: keep the text aside, start empty.
  *doc = LoadedDocument();
  doc->hadText = true;
  doc->readable = false;
  // Named by its fingerprint, so starting again keeps one copy, not one per start.
  doc->problemKey = std::string(kStoreKey) + ".unreadable-" + fnv1aHex(*text);
  doc->keptAside = prefs->setString(doc->problemKey, *text);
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

void MotorStore::finishInit(std::shared_ptr<Preferences> prefs, std::shared_ptr<LoadedDocument> doc) {
  prefs_ = std::move(prefs);
  writer_.reset();
  if (prefs_) writer_ = std::make_unique<DocumentWriter>(prefs_, kStoreKey);
  clear();
  if (!doc->hadText) {
    seedDemo();
    save();
  } else if (!doc->readable) {
    problemText_ = doc->problemText;
    problemKey_ = doc->problemKey;
    if (!doc->keptAside) writer_.reset();  // saving would overwrite the only copy
  } else {
    vehicles_.replaceAll(std::move(doc->vehicles));
    sales_.replaceAll(std::move(doc->sales));
    parts_.replaceAll(std::move(doc->parts));
    partMoves_.replaceAll(std::move(doc->partMoves));
    jobs_.replaceAll(std::move(doc->jobs));
    jobParts_.replaceAll(std::move(doc->jobParts));
    appointments_.replaceAll(std::move(doc->appointments));
    expenses_.replaceAll(std::move(doc->expenses));
    vendors_.replaceAll(std::move(doc->vendors));
    purchaseOrders_.replaceAll(std::move(doc->purchaseOrders));
    poLines_.replaceAll(std::move(doc->poLines));
    enquiries_.replaceAll(std::move(doc->enquiries));
    payments_.replaceAll(std::move(doc->payments));
    cares_.replaceAll(std::move(doc->cares));
    reminders_.replaceAll(std::move(doc->reminders));
    shopName_ = std::move(doc->profile[0]);
    shopTagline_ = std::move(doc->profile[1]);
    shopPhone_ = std::move(doc->profile[2]);
    shopAddress_ = std::move(doc->profile[3]);
    shopLogo_ = std::move(doc->profile[4]);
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
  doc.hadText = true;
  vehicles_.replaceAll(std::move(doc.vehicles));
  sales_.replaceAll(std::move(doc.sales));
  parts_.replaceAll(std::move(doc.parts));
  partMoves_.replaceAll(std::move(doc.partMoves));
  jobs_.replaceAll(std::move(doc.jobs));
  jobParts_.replaceAll(std::move(doc.jobParts));
  appointments_.replaceAll(std::move(doc.appointments));
  expenses_.replaceAll(std::move(doc.expenses));
  vendors_.replaceAll(std::move(doc.vendors));
  purchaseOrders_.replaceAll(std::move(doc.purchaseOrders));
  poLines_.replaceAll(std::move(doc.poLines));
  enquiries_.replaceAll(std::move(doc.enquiries));
  payments_.replaceAll(std::move(doc.payments));
  cares_.replaceAll(std::move(doc.cares));
  reminders_.replaceAll(std::move(doc.reminders));
  shopName_ = std::move(doc.profile[0]);
  shopTagline_ = std::move(doc.profile[1]);
  shopPhone_ = std::move(doc.profile[2]);
  shopAddress_ = std::move(doc.profile[3]);
  shopLogo_ = std::move(doc.profile[4]);
  return true;
}


void MotorStore::ensureUids() {
  auto fill = [](auto& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].uid.empty()) list.edit(i).uid = newUid();
  };
  fill(vehicles_);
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
  for (size_t i = 0; i < vehicles_.size(); ++i) {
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
}

Vehicle& MotorStore::editVehicle(size_t i, bool photosChanged) { return vehicles_.edit(i, photosChanged); }

namespace {

std::shared_ptr<const std::string> piece(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

template <class T>
void addList(DocumentSnapshot& snap, RecordList<T>& list, const std::shared_ptr<const std::string>& open,
             const std::shared_ptr<const std::string>& comma, std::vector<std::shared_ptr<const std::string>>& texts) {
  snap.add(open);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!texts[i]) texts[i] = encode(list[i]);
    if (i) snap.add(comma);
    snap.add(texts[i]);
  }
}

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
  size_t n = 32;
  n += 2 * (vehicles_.size() + sales_.size() + parts_.size() + partMoves_.size() + jobs_.size() + jobParts_.size() +
            appointments_.size() + expenses_.size() + vendors_.size() + purchaseOrders_.size() + poLines_.size() +
            enquiries_.size() + payments_.size() + cares_.size() + reminders_.size());
  snap.pieces.reserve(n);

  // Vehicles keep their encoded photos apart, so an edit of other fields
  // never re-encodes the images.
  snap.add(opens[0]);
  for (size_t i = 0; i < vehicles_.size(); ++i) {
    if (!vehicles_.texts_[i]) {
      if (!vehicles_.bulk_[i]) vehicles_.bulk_[i] = piece(vehicles_[i].photosJson());
      auto s = std::make_shared<std::string>();
      s->reserve(1024 + vehicles_.bulk_[i]->size());
      JsonWriter w(*s);
      vehicles_[i].writeJson(w, vehicles_.bulk_[i].get());
      vehicles_.texts_[i] = std::move(s);
    }
    if (i) snap.add(comma);
    snap.add(vehicles_.texts_[i]);
  }
  snap.add(close);
  addList(snap, sales_, opens[1], comma, sales_.texts_);
  snap.add(close);
  addList(snap, parts_, opens[2], comma, parts_.texts_);
  snap.add(close);
  addList(snap, partMoves_, opens[3], comma, partMoves_.texts_);
  snap.add(close);
  addList(snap, jobs_, opens[4], comma, jobs_.texts_);
  snap.add(close);
  addList(snap, jobParts_, opens[5], comma, jobParts_.texts_);
  snap.add(close);
  addList(snap, appointments_, opens[6], comma, appointments_.texts_);
  snap.add(close);
  addList(snap, expenses_, opens[7], comma, expenses_.texts_);
  snap.add(close);
  addList(snap, vendors_, opens[8], comma, vendors_.texts_);
  snap.add(close);
  addList(snap, purchaseOrders_, opens[9], comma, purchaseOrders_.texts_);
  snap.add(close);
  addList(snap, poLines_, opens[10], comma, poLines_.texts_);
  snap.add(close);
  addList(snap, enquiries_, opens[11], comma, enquiries_.texts_);
  snap.add(close);
  addList(snap, payments_, opens[12], comma, payments_.texts_);
  snap.add(close);
  addList(snap, cares_, opens[13], comma, cares_.texts_);
  snap.add(close);
  addList(snap, reminders_, opens[14], comma, reminders_.texts_);
  snap.add(close);

  std::string profile;
  JsonWriter w(profile);
  w.key("profile");
  w.beginObject();
  w.field("shopName", shopName_);
  w.field("shopTagline", shopTagline_);
  w.field("shopPhone", shopPhone_);
  w.field("shopAddress", shopAddress_);
  w.field("shopLogo", shopLogo_);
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
    return false;
  }
}

void MotorStore::save() {
  // The durable write finishes in the background; a failed one is retried
  // by the next commit, which writes the whole document again.
  try {
    queueSave();
  } catch (...) {
  }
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
                             std::optional<std::string> logo) {
  shopName_ = name;
  if (tagline) shopTagline_ = std::move(*tagline);
  if (phone) shopPhone_ = std::move(*phone);
  if (address) shopAddress_ = std::move(*address);
  if (logo) shopLogo_ = std::move(*logo);
  commit();
}

}  // namespace motors
