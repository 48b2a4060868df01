// The store's side of the edit log: what each commit changed, record by
// record, found by comparing the lists with the state the last commit left.
#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include "core/json/json_writer.h"
#include "core/log/edit_log.h"
#include "core/store/document_writer.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

struct ShadowRecord {
  uint64_t rev = 0;
  int64_t id = 0;
  std::string uid;
  std::shared_ptr<const std::string> text;
};

struct ShadowList {
  uint64_t version = UINT64_MAX;
  uint64_t maxRev = 0;
  std::vector<ShadowRecord> records;
};

std::string photoSummary(const std::string& uid, size_t size, const std::string& hash) {
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  w.field("uid", uid);
  w.field("size", static_cast<int64_t>(size));
  w.field("hash", hash);
  w.endObject();
  return out;
}

}  // namespace

// The records as the last commit left them: their logged texts share the
// store's cached texts, so keeping them costs a pointer per record.
struct LogShadow {
  ShadowList lists[StoreLists::kCount];
  std::shared_ptr<const std::string> profile;
  std::string logo, logoHash;  // the logo last hashed, so an unchanged one is not hashed again
  std::unordered_map<std::string, std::pair<size_t, std::string>> photoHashes;  // by photo uid
  std::deque<std::pair<uint64_t, uint64_t>> inFlight;  // (document write, commit) not yet confirmed
  uint64_t landed = 0;
};

MotorStore::LogVia::LogVia(MotorStore& store, const char* via) : store_(store), old_(store.logVia_) {
  store.logVia_ = via;
}
MotorStore::LogVia::~LogVia() { store_.logVia_ = old_; }

namespace {

// A record's text as the log shows it; a vehicle's photos by uid, size and hash.
template <class T>
std::shared_ptr<const std::string> loggedText(const RecordList<T>& list, size_t i,
                                              const std::shared_ptr<const std::string>& cached, LogShadow&) {
  if (cached) return cached;
  auto s = std::make_shared<std::string>();
  JsonWriter w(*s);
  list[i].writeJson(w);
  return s;
}

std::shared_ptr<const std::string> loggedText(const RecordList<Vehicle>& list, size_t i,
                                              const std::shared_ptr<const std::string>&, LogShadow& shadow) {
  const Vehicle& v = list[i];
  std::string photos = "[";
  for (size_t k = 0; k < v.photos.size(); ++k) {
    const std::string uid = k < v.photoUids.size() ? v.photoUids[k] : std::string();
    auto& memo = shadow.photoHashes[uid];
    if (memo.second.empty() || memo.first != v.photos[k].size()) memo = {v.photos[k].size(), textHash(v.photos[k].str())};
    if (k) photos.push_back(',');
    photos += photoSummary(uid, memo.first, memo.second);
  }
  photos.push_back(']');
  auto s = std::make_shared<std::string>();
  JsonWriter w(*s);
  v.writeJson(w, &photos);
  return s;
}

}  // namespace

std::shared_ptr<const std::string> MotorStore::loggedProfile() {
  LogShadow& shadow = *logShadow_;
  if (shadow.logo != shopLogo_ || (shadow.logoHash.empty() && !shopLogo_.empty())) {
    shadow.logo = shopLogo_;
    shadow.logoHash = shopLogo_.empty() ? std::string() : textHash(shopLogo_);
  }
  auto s = std::make_shared<std::string>();
  JsonWriter w(*s);
  w.beginObject();
  w.field("shopName", shopName_);
  w.field("shopTagline", shopTagline_);
  w.field("shopPhone", shopPhone_);
  w.field("shopAddress", shopAddress_);
  if (shopLogo_.empty()) {
    w.field("shopLogo", "");
  } else {
    w.key("shopLogo");
    w.beginObject();
    w.field("size", static_cast<int64_t>(shopLogo_.size()));
    w.field("hash", shadow.logoHash);
    w.endObject();
  }
  w.field("shopGstin", shopGstin_);
  w.endObject();
  return s;
}

std::vector<RecordChange> MotorStore::changesSinceLastLog() {
  std::vector<RecordChange> out;
  LogShadow& shadow = *logShadow_;
  StoreLists::forEach([&](auto index, const auto& entry) {
    constexpr size_t I = decltype(index)::value;
    auto& list = this->*entry.member;
    ShadowList& sh = shadow.lists[I];
    if (sh.version == list.version()) return;
    // Unchanged records keep their revision and their order; a record made
    // or changed since has a revision past the last one seen. Only the
    // stretch between the unchanged head and tail is walked and rebuilt, so
    // a change costs the same at the end of a long list as anywhere else.
    const size_t n = list.size(), m = sh.records.size();
    size_t head = 0;
    while (head < n && head < m && list.revision(head) == sh.records[head].rev) ++head;
    size_t tailLen = 0;
    while (tailLen < n - head && tailLen < m - head &&
           list.revision(n - 1 - tailLen) == sh.records[m - 1 - tailLen].rev)
      ++tailLen;
    std::vector<ShadowRecord> next;  // the new middle stretch
    std::vector<ShadowRecord> gone;
    std::vector<size_t> fresh, freshAt;
    size_t i = head, j = head;
    const size_t iEnd = n - tailLen, jEnd = m - tailLen;
    uint64_t maxRev = sh.maxRev;
    while (i < iEnd || j < jEnd) {
      if (i < iEnd && j < jEnd && list.revision(i) == sh.records[j].rev) {
        next.push_back(std::move(sh.records[j]));
        ++i, ++j;
      } else if (i < iEnd && (list.revision(i) > sh.maxRev || j == jEnd)) {
        fresh.push_back(i);
        freshAt.push_back(next.size());
        next.push_back({list.revision(i), list[i].id, list[i].uid, nullptr});
        maxRev = std::max(maxRev, list.revision(i));
        ++i;
      } else {
        gone.push_back(std::move(sh.records[j]));
        ++j;
      }
    }
    // A changed record is the one gone with its uid (or, without one, its id).
    std::unordered_map<std::string, size_t> goneByUid;
    std::unordered_map<int64_t, size_t> goneById;
    for (size_t k = 0; k < gone.size(); ++k) {
      if (!gone[k].uid.empty()) goneByUid.emplace(gone[k].uid, k);
      else goneById.emplace(gone[k].id, k);
    }
    std::vector<bool> matched(gone.size(), false);
    for (size_t k = 0; k < fresh.size(); ++k) {
      const size_t idx = fresh[k];
      ShadowRecord& rec = next[freshAt[k]];
      rec.text = loggedText(list, idx, list.texts_[idx], shadow);
      std::optional<size_t> was;
      if (!rec.uid.empty()) {
        if (auto it = goneByUid.find(rec.uid); it != goneByUid.end() && !matched[it->second]) was = it->second;
      } else if (auto it = goneById.find(rec.id); it != goneById.end() && !matched[it->second]) {
        was = it->second;
      }
      if (was) {
        matched[*was] = true;
        if (*gone[*was].text != *rec.text) out.push_back({entry.key, rec.id, rec.uid, gone[*was].text, rec.text});
      } else {
        out.push_back({entry.key, rec.id, rec.uid, nullptr, rec.text});
      }
    }
    for (size_t k = 0; k < gone.size(); ++k)
      if (!matched[k]) out.push_back({entry.key, gone[k].id, gone[k].uid, gone[k].text, nullptr});
    if (next.size() == jEnd - head) {
      std::move(next.begin(), next.end(), sh.records.begin() + static_cast<std::ptrdiff_t>(head));
    } else {
      sh.records.erase(sh.records.begin() + static_cast<std::ptrdiff_t>(head),
                       sh.records.begin() + static_cast<std::ptrdiff_t>(jEnd));
      sh.records.insert(sh.records.begin() + static_cast<std::ptrdiff_t>(head), std::make_move_iterator(next.begin()),
                        std::make_move_iterator(next.end()));
    }
    sh.maxRev = maxRev;
    sh.version = list.version();
  });
  auto profile = loggedProfile();
  if (!shadow.profile || *shadow.profile != *profile) {
    out.push_back({"profile", 0, "", shadow.profile, profile});
    shadow.profile = std::move(profile);
  }
  return out;
}

void MotorStore::logChanges(uint64_t seq) {
  if (!editLog_) return;
  // The newest commit whose document write has been confirmed: recovery
  // never drops it or anything before it.
  auto& inFlight = logShadow_->inFlight;
  while (!inFlight.empty() && writer_->outcome(inFlight.front().first).value_or(false)) {
    logShadow_->landed = inFlight.front().second;
    inFlight.pop_front();
  }
  std::vector<RecordChange> changes = changesSinceLastLog();
  const uint64_t commit = editLog_->record(changes, logVia_, LocalDateTime::now(), logShadow_->landed);
  if (commit) inFlight.emplace_back(seq, commit);
}

void MotorStore::attachEditLog(std::shared_ptr<EditLog> log) {
  editLog_ = std::move(log);
  logShadow_.reset();
  if (!editLog_) {
    if (writer_) writer_->setBeforeWrite({});
    return;
  }
  ensureUids();
  logShadow_ = std::make_shared<LogShadow>();
  changesSinceLastLog();  // the state the log goes on from
  // A document that could not be read says nothing about which entries landed.
  if (problemText_.empty()) recoverEditLog();
  logShadow_->landed = editLog_->lastCommit();
  if (writer_) {
    EditLog* target = editLog_.get();
    writer_->setBeforeWrite([target] { return target->writePending(); });
  }
}

// Entries of commits whose document never reached the disk (the program
// died between the log's write and the document's) are dropped: the log
// keeps the largest run of commits that leads to the document as stored.
void MotorStore::recoverEditLog() {
  constexpr size_t kWindow = 256;  // far more commits than a writer can fall behind
  const std::vector<LogEntry> tail = editLog_->tail(kWindow);
  if (tail.empty()) return;
  auto keyOf = [](const std::string& kind, const std::string& uid, int64_t id) {
    return kind + '\x1f' + (uid.empty() ? "#" + std::to_string(id) : uid);
  };
  // What the stored document holds for every record the window touched.
  std::map<std::string, std::string> stored;
  std::map<std::string, std::vector<const LogEntry*>> byKey;
  for (const LogEntry& e : tail) byKey[keyOf(e.kind, e.uid, e.id)].push_back(&e);
  StoreLists::forEach([&](auto index, const auto& entry) {
    constexpr size_t I = decltype(index)::value;
    for (const ShadowRecord& r : logShadow_->lists[I].records) {
      const std::string key = keyOf(entry.key, r.uid, r.id);
      if (byKey.count(key) && !stored.count(key)) stored[key] = textHash(*r.text);
    }
  });
  if (logShadow_->profile) stored[keyOf("profile", "", 0)] = textHash(*logShadow_->profile);

  std::vector<uint64_t> commits;
  for (const LogEntry& e : tail)
    if (commits.empty() || commits.back() != e.commit) commits.push_back(e.commit);
  const uint64_t firstBefore = commits.front() - 1;
  commits.insert(commits.begin(), firstBefore);
  uint64_t landed = 0;
  for (const LogEntry& e : tail) landed = std::max(landed, e.landed);
  for (size_t c = commits.size(); c-- > 0;) {
    const uint64_t cut = commits[c];
    if (cut < landed) break;
    bool agrees = true;
    for (const auto& [key, entries] : byKey) {
      // The record after the last kept entry, or before the first dropped one.
      std::string expected;
      const LogEntry* lastKept = nullptr;
      for (const LogEntry* e : entries)
        if (e->commit <= cut) lastKept = e;
      if (lastKept) {
        expected = lastKept->after;
      } else {
        expected = entries.front()->before;
      }
      auto it = stored.find(key);
      const std::string actual = it == stored.end() ? std::string() : it->second;
      if (expected != actual) {
        agrees = false;
        break;
      }
    }
    if (agrees) {
      if (cut != commits.back()) editLog_->dropAfter(cut);
      return;
    }
  }
  // Nothing in the window leads to the stored document (it was replaced
  // from outside the app): the log stays as it is, and says so.
  editLogMismatch_ = true;
}

}  // namespace motors
