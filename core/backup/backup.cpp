#include <cstdio>

#include "core/json/json_writer.h"
#include "core/store/motor_store.h"

namespace motors {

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
  out.append(toJson());
  out.push_back('}');
  return out;
}

RestoreResult MotorStore::restoreBackup(std::string_view text) {
  JsonParseResult parsed = parseJson(text);
  if (!parsed.value) return {RestoreResult::Kind::FormatError, parsed.error};
  const JsonValue& root = *parsed.value;
  const JsonValue* app = root.isObject() ? root.find("app") : nullptr;
  const JsonValue* data = root.isObject() ? root.find("data") : nullptr;
  if (!app || !app->isString() || app->asString() != "motors" || !data || !data->isObject())
    return {RestoreResult::Kind::FormatError, "not a motors backup"};
  // The data is decoded in full before anything is replaced, so a damaged
  // backup leaves the current content exactly as it was.
  if (!fromJson(*data)) return {RestoreResult::Kind::FormatError, "backup file is damaged"};
  bool saved = trySave();
  notify();
  if (!saved) return {RestoreResult::Kind::StorageError, "storage full: restored for this session only"};
  return {};
}

}  // namespace motors
