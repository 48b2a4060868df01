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

namespace od = simdjson::ondemand;

// What a backup's envelope says: its "app", and where its "data" object
// lies in the text (the last of each when repeated, as a decoder reads them).
struct Envelope {
  bool object = false;
  bool motors = false;
  std::string_view data;  // the whole object's text; empty when it is not one
  std::string_view editlog;  // the edit log's files, an object's text; empty when none
};

// Walks the envelope's members without building any value: "data" is
// skipped over, to be read by the store's own reader in place.
simdjson::error_code readEnvelope(PaddedText& text, Envelope& e) {
  od::parser parser;  // its buffers go with it
  simdjson::padded_string_view in(text.data(), text.size(), text.capacity());
  od::document doc;
  simdjson::error_code err = parser.iterate(in).get(doc);
  od::json_type type;
  if (!err) err = doc.type().get(type);
  if (err || type != od::json_type::object) return err;
  e.object = true;
  od::object root;
  if ((err = doc.get_object().get(root))) return err;
  for (auto field : root) {
    std::string_view key;
    od::value v;
    od::json_type t;
    if ((err = field.unescaped_key().get(key)) || (err = field.value().get(v)) || (err = v.type().get(t))) return err;
    if (key == "app") {
      std::string_view app;
      e.motors = t == od::json_type::string && !v.get_string().get(app) && app == "motors";
    } else if (key == "data") {
      e.data = {};
      od::object data;
      if (t == od::json_type::object) {
        if ((err = v.get_object().get(data)) || (err = data.raw_json().get(e.data))) return err;
      }
    } else if (key == "editlog") {
      e.editlog = {};
      od::object files;
      if (t == od::json_type::object) {
        if ((err = v.get_object().get(files)) || (err = files.raw_json().get(e.editlog))) return err;
      }
    }
  }
  // Nothing but blanks may follow the envelope.
  doc.rewind();
  std::string_view whole;
  if ((err = doc.get_object().get(root)) || (err = root.raw_json().get(whole))) return err;
  const char* end = text.data() + text.size();
  for (const char* p = whole.data() + whole.size(); p < end; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return simdjson::TRAILING_CONTENT;
  return simdjson::SUCCESS;
}

bool outOfMemory(const std::string& decoderMessage) {
  return decoderMessage.find(simdjson::error_message(simdjson::MEMALLOC)) != std::string::npos;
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

BackupPieces MotorStore::exportBackupPieces() {
  // Export neither saves nor gives uids: records keep those of their last save.
  BackupPieces b;
  b.head_ = "{\"app\":\"motors\",\"format\":1,\"exported_at\":";
  appendQuoted(b.head_, LocalDateTime::now().isoString());
  b.head_.append(",\"data\":");
  b.doc_ = std::make_shared<const DocumentSnapshot>(snapshot());
  if (editLog_) {
    // The edit log's month files ride along after the data; restore reads
    // only "app" and "data" of the rest, so older versions read such a
    // backup as before.
    b.tail_.append(",\"editlog\":{");
    bool first = true;
    for (const auto& [name, text] : editLog_->exportFiles()) {
      if (!first) b.tail_.push_back(',');
      first = false;
      appendQuoted(b.tail_, name);
      b.tail_.push_back(':');
      appendQuoted(b.tail_, text);
    }
    b.tail_.push_back('}');
  }
  return b;
}

std::vector<std::string_view> BackupPieces::parts() const {
  std::vector<std::string_view> out;
  out.reserve((doc_ ? doc_->pieces.size() : 0) + 3);
  out.emplace_back(head_);
  if (doc_)
    for (const auto& piece : doc_->pieces) out.push_back(doc_->text(piece));
  if (!tail_.empty()) out.emplace_back(tail_);
  out.emplace_back("}");
  return out;
}

size_t BackupPieces::size() const { return head_.size() + (doc_ ? doc_->bytes : 0) + tail_.size() + 1; }

std::string BackupPieces::join() const {
  // The document's pieces go straight into the backup text: joining them
  // first would hold a second copy of a shop's photos.
  std::string out;
  out.reserve(size());
  for (std::string_view p : parts()) out.append(p);
  return out;
}

std::string MotorStore::exportBackup() { return exportBackupPieces().join(); }

RestoreResult MotorStore::restoreBackup(std::string_view text) { return restoreBackup(PaddedText(text)); }

RestoreResult MotorStore::restoreBackup(PaddedText text) {
  // A backup too large for this computer's memory is not a damaged one: the
  // user must hear which, and the store is left as it was either way (the
  // content is replaced only once the whole backup has been decoded).
  const RestoreResult noMemory{RestoreResult::Kind::OutOfMemory, "not enough memory to read the backup"};
  try {
    if (!text.valid()) return noMemory;
    Envelope envelope;
    if (simdjson::error_code err = readEnvelope(text, envelope)) {
      if (err == simdjson::MEMALLOC) return noMemory;
      return {RestoreResult::Kind::FormatError, std::string("FormatException: ") + simdjson::error_message(err)};
    }
    std::string error;
    if (!envelope.object) {
      // JSON, or not? The full check tells which message the user gets.
      JsonDocumentReader check;
      if (!check.parse(std::move(text), &error))
        return outOfMemory(error) ? noMemory : RestoreResult{RestoreResult::Kind::FormatError, error};
      return {RestoreResult::Kind::FormatError, "not a motors backup"};
    }
    if (!envelope.motors || envelope.data.empty()) return {RestoreResult::Kind::FormatError, "not a motors backup"};
    // The data object is read where it lies, by the reader the store's own
    // load uses: the photos' pages go back as they are copied out, so the
    // backup is never in memory twice over.
    // The edit log's files are small beside the photos: read on their own
    // before the text is cut down to the data.
    JsonParseResult logFiles;
    if (!envelope.editlog.empty()) logFiles = parseJson(envelope.editlog);
    const size_t at = static_cast<size_t>(envelope.data.data() - text.data());
    const size_t length = envelope.data.size();
    text.dropFront(at);
    text.truncate(length);
    JsonDocumentReader reader;
    if (!reader.parse(std::move(text), &error))
      return outOfMemory(error) ? noMemory : RestoreResult{RestoreResult::Kind::FormatError, error};
    return restoreFrom(reader, logFiles.value ? &*logFiles.value : nullptr);
  } catch (const std::bad_alloc&) {
    return noMemory;
  }
}

}  // namespace motors
