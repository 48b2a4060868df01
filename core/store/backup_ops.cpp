#include <simdjson.h>

#include <cstdio>
#include <new>
#include <unordered_set>

#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/log/edit_log.h"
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

void MotorStore::adoptBackupLog(const JsonValue* files) {
  if (!editLog_ || !files || !files->isObject()) return;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& [name, text] : files->asObject())
    if (text.isString()) texts.emplace_back(name, text.asString());
  const LocalDateTime now = LocalDateTime::now();
  char aside[64];
  std::snprintf(aside, sizeof aside, "from-backup-%04d%02d%02d-%02d%02d%02d", now.year(), now.month(), now.day(),
                now.hour(), now.minute(), now.second());
  editLog_->adoptFiles(texts, aside);
}

std::string MotorStore::backupFileName(const LocalDateTime& at) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "motors-backup-%04d%02d%02d-%02d%02d.json", at.year(), at.month(), at.day(),
                at.hour(), at.minute());
  return buf;
}

std::string MotorStore::exportBackup() {
  // Export neither saves nor gives uids: records keep those of their last save.
  std::string out = "{\"app\":\"motors\",\"format\":1,\"exported_at\":";
  appendQuoted(out, LocalDateTime::now().isoString());
  out.append(",\"data\":");
  // The document's pieces go straight into the backup text: joining them
  // first would hold a second copy of a shop's photos.
  DocumentSnapshot snap = snapshot();
  out.reserve(out.size() + snap.bytes + 1);
  for (const auto& piece : snap.pieces) out.append(piece.text);
  if (editLog_) {
    // The edit log's month files ride along; restore reads only "app" and
    // "data", so older versions read such a backup as before.
    out.append(",\"editlog\":{");
    bool first = true;
    for (const auto& [name, text] : editLog_->exportFiles()) {
      if (!first) out.push_back(',');
      first = false;
      appendQuoted(out, name);
      out.push_back(':');
      appendQuoted(out, text);
    }
    out.push_back('}');
  }
  out.push_back('}');
  return out;
}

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
  adoptBackupLog(root.find("editlog"));
  bool saved;
  {
    LogVia via(*this, "restore");
    saved = trySave();
  }
  notify();
  if (!saved) return {RestoreResult::Kind::StorageError, "storage full: restored for this session only"};
  return {};
}

}  // namespace motors
