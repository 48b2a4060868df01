#include <simdjson.h>

#include <cstdio>
#include <new>
#include <unordered_set>

#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/store/document_writer.h"
#include "core/store/motor_store.h"
#include "core/sync/sync_kinds.h"

namespace motors {

namespace {

// A list holding one id or uid twice, described; absent when there is none.
// Two records under one id would both go with a deletion of either, and two
// under one uid would be one record to the website. Ids and uids are read by
// the records' own rules; an empty uid is given a fresh one on saving.
std::optional<std::string> repeatedIdentity(const JsonValue& data) {
  for (const SyncKind& kind : syncKinds()) {
    const JsonValue* list = data.find(kind.list);
    if (!list || !list->isArray()) continue;  // the read itself reports a wrong shape
    std::unordered_set<int64_t> ids;
    std::unordered_set<std::string> uids;
    for (const JsonValue& r : list->asArray()) {
      if (!r.isObject()) continue;
      const int64_t id = asInt(r.find("id"));
      if (!ids.insert(id).second)
        return "the list \"" + std::string(kind.list) + "\" holds id " + std::to_string(id) + " twice";
      std::string uid = asS(r.find("uid"));
      if (uid.empty()) continue;
      if (uids.count(uid)) {
        std::string shown;
        appendQuoted(shown, uid.size() > 64 ? uid.substr(0, 64) + "..." : uid);
        return "the list \"" + std::string(kind.list) + "\" holds uid " + shown + " twice";
      }
      uids.insert(std::move(uid));
    }
  }
  return std::nullopt;
}

}  // namespace

std::string MotorStore::backupFileName(const LocalDateTime& at) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "motors-backup-%04d%02d%02d-%02d%02d.json", at.year(), at.month(), at.day(),
                at.hour(), at.minute());
  return buf;
}

BackupPieces MotorStore::exportBackupPieces() {
  // Export neither saves nor gives uids: records keep those of their last save.
  BackupPieces b;
  b.head_ = "{\"app\":\"motors\",\"format\":1,\"exported_at\":";
  appendQuoted(b.head_, LocalDateTime::now().isoString());
  b.head_.append(",\"data\":");
  b.doc_ = std::make_shared<const DocumentSnapshot>(snapshot());
  return b;
}

std::vector<std::string_view> BackupPieces::parts() const {
  std::vector<std::string_view> out;
  out.reserve((doc_ ? doc_->pieces.size() : 0) + 2);
  out.emplace_back(head_);
  if (doc_)
    for (const auto& piece : doc_->pieces) out.push_back(doc_->text(piece));
  out.emplace_back("}");
  return out;
}

size_t BackupPieces::size() const { return head_.size() + (doc_ ? doc_->bytes : 0) + 1; }

std::string BackupPieces::join() const {
  // The document's pieces go straight into the backup text: joining them
  // first would hold a second copy of a shop's photos.
  std::string out;
  out.reserve(size());
  for (std::string_view p : parts()) out.append(p);
  return out;
}

std::string MotorStore::exportBackup() { return exportBackupPieces().join(); }

RestoreResult MotorStore::restoreBackup(std::string_view text) {
  // A backup too large for this computer's memory is not a damaged one: the
  // user must hear which, and the store is left as it was either way (the
  // content is replaced only once the whole backup has been decoded).
  const RestoreResult noMemory{RestoreResult::Kind::OutOfMemory, "not enough memory to read the backup"};
  try {
    JsonParseResult parsed = parseJson(text);
    if (!parsed.value && parsed.error.find(simdjson::error_message(simdjson::MEMALLOC)) != std::string::npos)
      return noMemory;
    return restoreParsed(std::move(parsed));
  } catch (const std::bad_alloc&) {
    return noMemory;
  }
}

RestoreResult MotorStore::restoreParsed(JsonParseResult parsed) {
  if (!parsed.value) return {RestoreResult::Kind::FormatError, parsed.error};
  const JsonValue& root = *parsed.value;
  const JsonValue* app = root.isObject() ? root.find("app") : nullptr;
  const JsonValue* data = root.isObject() ? root.find("data") : nullptr;
  if (!app || !app->isString() || app->asString() != "motors" || !data || !data->isObject())
    return {RestoreResult::Kind::FormatError, "not a motors backup"};
  if (auto repeated = repeatedIdentity(*data)) return {RestoreResult::Kind::FormatError, *repeated};
  // The data is decoded in full before anything is replaced, so a damaged
  // backup leaves the current content exactly as it was.
  if (!fromJson(*data)) return {RestoreResult::Kind::FormatError, "backup file is damaged"};
  bool saved = trySave();
  notify();
  if (!saved) return {RestoreResult::Kind::StorageError, "storage full: restored for this session only"};
  return {};
}

}  // namespace motors
