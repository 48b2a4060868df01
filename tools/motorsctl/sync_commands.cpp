// What the next exchange with the website would carry, worked out offline
// from the store and the saved sync state.
#include <cstdio>
#include <string>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/sync/sync_exchange.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

int syncPending(Context& c) {
  const char* usage = "usage: sync-pending [--body]";
  bool body = false;
  for (const auto& a : c.args) {
    if (a == "--body") body = true;
    else return fail(usage);
  }
  SyncState state = SyncState::load(*c.prefs);
  WireCache cache;
  // Uids given here are not saved; the exchange gives its own to records without one.
  c.store->ensureUids();
  SyncRequest req = buildSyncRequest(*c.store, state, cache);
  std::string out;
  if (body) {
    out = req.body;
  } else {
    JsonParseResult parsed = parseJson(req.body);
    if (!parsed.value) return fail("could not read back the request: " + parsed.error);
    JsonWriter w(out);
    w.beginObject();
    w.key("since");
    w.value(*parsed.value->find("since"));
    w.key("changes");
    w.beginObject();
    for (const auto& [kind, list] : parsed.value->find("changes")->asObject())
      w.field(kind, static_cast<int64_t>(list.asArray().size()));
    w.endObject();
    w.key("deleted");
    w.beginArray();
    for (const auto& key : req.deleted) w.string(key);
    w.endArray();
    w.field("profile", req.profilePrint.has_value());
    w.field("photos", static_cast<int64_t>(photosToPush(*c.store, state).size()));
    w.endObject();
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
}

const bool registered = registerCommand(
    {"sync-pending", "sync-pending [--body]  what the next website exchange would send (--body: the request)",
     syncPending, kReadOnly});

}  // namespace
}  // namespace motors::cli
