#include "core/sync/wire_cache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/store/motor_store.h"
#include "core/sync/kind_traits.h"
#include "core/sync/sync_prints.h"
#include "core/sync/wire.h"

namespace motors {

using sync_detail::forEachKind;
using sync_detail::KindAt;
using sync_detail::RefIds;

namespace {

// Below this many records to encode, threads cost more than they save.
constexpr size_t kParallelFrom = 2048;
constexpr size_t kMaxThreads = 8;

// FNV-1a is one long chain of multiplications per text; hashing a few
// texts side by side lets the processor overlap the chains.
constexpr size_t kLanes = 4;

void fnv1aLanes(const std::array<std::string_view, kLanes>& texts, size_t lanes,
                std::array<uint32_t, kLanes>& out) {
  constexpr uint32_t kBasis = 2166136261u, kPrime = 16777619u;
  uint32_t h[kLanes] = {kBasis, kBasis, kBasis, kBasis};
  size_t common = lanes == kLanes ? texts[0].size() : 0;
  if (lanes == kLanes)
    for (const auto& t : texts) common = std::min(common, t.size());
  const auto* a = reinterpret_cast<const unsigned char*>(texts[0].data());
  const auto* b = reinterpret_cast<const unsigned char*>(texts[1].data());
  const auto* c = reinterpret_cast<const unsigned char*>(texts[2].data());
  const auto* d = reinterpret_cast<const unsigned char*>(texts[3].data());
  for (size_t i = 0; i < common; ++i) {
    h[0] = (h[0] ^ a[i]) * kPrime;
    h[1] = (h[1] ^ b[i]) * kPrime;
    h[2] = (h[2] ^ c[i]) * kPrime;
    h[3] = (h[3] ^ d[i]) * kPrime;
  }
  for (size_t l = 0; l < lanes; ++l) {
    const auto* p = reinterpret_cast<const unsigned char*>(texts[l].data());
    for (size_t i = common; i < texts[l].size(); ++i) h[l] = (h[l] ^ p[i]) * kPrime;
    out[l] = h[l];
  }
}

// As fingerprint() writes a hash: lowercase hex without leading zeros.
std::string hexOf(uint32_t h) {
  static const char* kHex = "0123456789abcdef";
  char buf[8];
  size_t n = 0;
  do {
    buf[n++] = kHex[h & 15];
    h >>= 4;
  } while (h != 0);
  std::string out(n, '0');
  for (size_t i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
  return out;
}

uint64_t nextEpoch() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

// Runs fn(from, to) over [0, n) on up to kMaxThreads threads. Work is
// handed out in small batches, so on a busy machine the threads that do get
// to run take over the share of those that do not.
template <class Fn>
void runSplit(size_t n, Fn fn) {
  size_t threads = 1;
  if (n >= kParallelFrom) {
    size_t hw = std::thread::hardware_concurrency();
    threads = std::min({kMaxThreads, hw == 0 ? size_t{1} : hw, n / (kParallelFrom / 4)});
  }
  if (threads <= 1) {
    fn(size_t{0}, n);
    return;
  }
  constexpr size_t kBatch = 256;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (;;) {
      const size_t from = next.fetch_add(kBatch);
      if (from >= n) return;
      fn(from, std::min(n, from + kBatch));
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  try {
    while (pool.size() + 1 < threads) pool.emplace_back(work);
  } catch (...) {
    // Fewer threads to be had: the rest share the work.
  }
  work();
  for (auto& t : pool) t.join();
}

}  // namespace

struct WireCache::Impl {
  // A paper or photo of a vehicle: papers carry a wire form, photos only a key.
  struct Sub {
    std::string key;
    std::string fp;
    std::string wire;
    SyncPrints::Slot* slot = nullptr;
  };
  struct Entry {
    uint64_t rev = 0;
    int64_t id = 0;
    std::string key;
    std::string fp;
    std::string wire;  // kept while the website does not hold this form
    SyncPrints::Slot* slot = nullptr;
    bool stale = true;
    std::vector<Sub> papers;
    std::vector<Sub> photos;
  };
  // One outgoing item whose form the website does not hold.
  struct Pending {
    std::string_view kind;
    const std::string* key;
    const std::string* fp;
    std::string* wire;
    SyncPrints::Slot* slot;
    bool dropped;
  };
  struct KindCache {
    std::vector<Entry> entries;
    uint64_t maxRev = 0;
    // Kinds that others refer to keep their id → uid map and, during one
    // refresh, the ids whose uid changed.
    bool hasMap = false;
    SyncUidMap uids;
    std::unordered_set<int64_t> moved;
    bool allMoved = false;
    // The list's version when its entries were last matched.
    uint64_t listVersion = UINT64_MAX;
    // The last comparison's result for this kind, kept while neither the
    // entries nor what the website holds of the kind have changed (for
    // vehicles: of papers and photos too).
    bool compared = false;
    uint64_t printsGen = 0;
    uint64_t printsVersion[3] = {};
    uint64_t epoch = 0;  // the comparison that last marked this kind's slots seen
    size_t heldSeen = 0;
    size_t photosSeen = 0;
    std::vector<Pending> pending;
    std::vector<Pending> paperPending;
  };
  struct Task {
    size_t kind;
    size_t index;
  };

  std::array<KindCache, kSyncKindCount> kinds;
  std::array<bool, kSyncKindCount> referenced{};
  const MotorStore* store = nullptr;
  uint64_t printsGen = 0;

  Impl() {
    for (const auto& k : syncKinds())
      for (const auto& r : k.refs) referenced[r.target] = true;
  }

  SyncUidMaps maps() const {
    SyncUidMaps m{};
    for (size_t k = 0; k < kSyncKindCount; ++k)
      if (referenced[k]) m[k] = &kinds[k].uids;
    return m;
  }

  void forgetSlots() {
    for (auto& kc : kinds) {
      kc.compared = false;
      kc.pending.clear();
      kc.paperPending.clear();
    }
    for (auto& kc : kinds)
      for (auto& e : kc.entries) {
        e.slot = nullptr;
        for (auto& s : e.papers) s.slot = nullptr;
        for (auto& s : e.photos) s.slot = nullptr;
      }
  }

  // Who now holds each touched id (the first record with it), noting the
  // ids whose uid changed for the kinds that refer to this one.
  template <class List>
  void updateMap(KindCache& c, const List& list, const std::vector<int64_t>& touched) {
    if (!c.hasMap) {
      c.uids.clear();
      c.uids.reserve(list.size());
      for (const auto& r : list) c.uids.emplace(r.id, r.uid);
      c.hasMap = true;
      c.allMoved = true;
      return;
    }
    if (touched.empty()) return;
    std::unordered_map<int64_t, const std::string*> now;
    for (int64_t id : touched) now.emplace(id, nullptr);
    size_t pending = now.size();
    for (const auto& r : list) {
      auto it = now.find(r.id);
      if (it != now.end() && !it->second) {
        it->second = &r.uid;
        if (--pending == 0) break;
      }
    }
    for (const auto& [id, uid] : now) {
      auto old = c.uids.find(id);
      if (!uid) {
        if (old != c.uids.end()) {
          c.uids.erase(old);
          c.moved.insert(id);
        }
      } else if (old == c.uids.end()) {
        c.uids.emplace(id, *uid);
        c.moved.insert(id);
      } else if (old->second != *uid) {
        old->second = *uid;
        c.moved.insert(id);
      }
    }
  }

  // Matches the cached entries to the lists by revision and marks stale the
  // ones to make again; returns them.
  std::vector<Task> match(const MotorStore& s) {
    std::vector<Task> tasks;
    forEachKind([&](auto kc) {
      constexpr size_t K = decltype(kc)::value;
      const auto& list = KindAt<K>::list(s);
      const SyncKind& kind = syncKinds()[K];
      KindCache& c = kinds[K];

      bool refsMoved = false;
      for (const auto& ref : kind.refs)
        if (kinds[ref.target].allMoved || !kinds[ref.target].moved.empty()) refsMoved = true;
      // Nothing in the list changed and nothing it points to: its entries stand.
      if (!refsMoved && c.listVersion == list.version()) return;
      c.listVersion = list.version();
      c.compared = false;

      auto refsStale = [&](const auto& r) {
        if (!refsMoved) return false;
        RefIds ids{};
        KindAt<K>::refIds(r, ids);
        for (size_t k = 0; k < kind.refs.size(); ++k) {
          const KindCache& t = kinds[kind.refs[k].target];
          if (t.allMoved || (ids[k] && t.moved.count(*ids[k]))) return true;
        }
        return false;
      };

      const size_t n = list.size();
      uint64_t maxRev = c.maxRev;
      // Most of a list is as it was: keep the entries that still line up in place.
      size_t i = 0;
      while (i < n && i < c.entries.size() && c.entries[i].rev == list.revision(i)) {
        if (refsStale(list[i])) c.entries[i].stale = true;
        if (c.entries[i].stale) tasks.push_back({K, i});
        ++i;
      }
      std::vector<int64_t> touched;
      std::vector<Entry> old(std::make_move_iterator(c.entries.begin() + static_cast<std::ptrdiff_t>(i)),
                             std::make_move_iterator(c.entries.end()));
      c.entries.resize(i);
      c.entries.reserve(n);
      size_t j = 0;
      // Lists keep their order and every change gives a record a revision
      // above all earlier ones, so one forward walk pairs each unchanged
      // record with its entry; entries passed over belong to removed or
      // changed records.
      for (; i < n; ++i) {
        const auto& r = list[i];
        const uint64_t rev = list.revision(i);
        maxRev = std::max(maxRev, rev);
        bool kept = false;
        if (rev <= c.maxRev) {
          while (j < old.size() && old[j].rev != rev) touched.push_back(old[j++].id);
          if (j < old.size()) {
            c.entries.push_back(std::move(old[j++]));
            kept = true;
          }
        }
        if (!kept) {
          Entry e;
          e.rev = rev;
          e.id = r.id;
          c.entries.push_back(std::move(e));
          touched.push_back(r.id);
        } else if (refsStale(r)) {
          c.entries.back().stale = true;
        }
        if (c.entries.back().stale) tasks.push_back({K, i});
      }
      while (j < old.size()) touched.push_back(old[j++].id);
      c.maxRev = maxRev;
      if (referenced[K]) updateMap(c, list, touched);
    });
    for (auto& c : kinds) {
      c.moved.clear();
      c.allMoved = false;
    }
    return tasks;
  }

  // Whether the website holds this form; the slot is looked up when missing.
  // Lookups only read the map, so workers may make them side by side.
  static bool held(SyncPrints* prints, const std::string& key, const std::string& fp, SyncPrints::Slot*& slot) {
    if (!prints) return false;
    if (!slot) slot = prints->findSlot(key);
    return slot && slot->value && *slot->value == fp;
  }

  // Makes the wire forms of the stale entries. A form the website already
  // holds is not kept: most records of a linked shop are such, and keeping
  // them would only cost memory.
  void encode(const MotorStore& s, const std::vector<Task>& tasks, SyncPrints* prints) {
    const SyncUidMaps m = maps();
    runSplit(tasks.size(), [&](size_t from, size_t to) {
      std::string scratch;
      std::array<std::string, kLanes> wires;
      for (size_t t = from; t < to; t += kLanes) {
        const size_t lanes = std::min(kLanes, to - t);
        std::array<std::string_view, kLanes> texts;
        for (size_t l = 0; l < lanes; ++l) {
          const Task& task = tasks[t + l];
          wires[l].clear();
          appendRecordWire(s, task.kind, task.index, m, scratch, wires[l]);
          texts[l] = wires[l];
        }
        std::array<uint32_t, kLanes> hashes;
        fnv1aLanes(texts, lanes, hashes);
        for (size_t l = 0; l < lanes; ++l) {
          const Task& task = tasks[t + l];
          Entry& e = kinds[task.kind].entries[task.index];
          e.fp = hexOf(hashes[l]);
          e.stale = false;
          std::string key;
          forEachKind([&](auto kc) {
            constexpr size_t K = decltype(kc)::value;
            if (K == task.kind) key = syncKey(syncKinds()[K].name, KindAt<K>::list(s)[task.index].uid);
          });
          if (key != e.key) {
            e.key = std::move(key);
            e.slot = nullptr;
          }
          if (held(prints, e.key, e.fp, e.slot)) std::string().swap(e.wire);
          else e.wire = wires[l];
          if (task.kind == kKindVehicle) encodeVehicleParts(s.vehicles()[task.index], e, prints, scratch);
        }
      }
    });
  }

  static void encodeVehicleParts(const Vehicle& v, Entry& e, SyncPrints* prints, std::string& wire) {
    auto keep = [](std::vector<Sub>& subs, size_t i, std::string key) {
      if (subs[i].key != key) {
        subs[i].key = std::move(key);
        subs[i].slot = nullptr;
      }
    };
    e.papers.resize(v.papers.size());
    for (size_t p = 0; p < v.papers.size(); ++p) {
      Sub& sub = e.papers[p];
      keep(e.papers, p, syncKey(kPaperKind, paperText(v.papers[p], "uid")));
      wire.clear();
      appendPaperWire(v, p, wire);
      sub.fp = fingerprint(wire);
      if (held(prints, sub.key, sub.fp, sub.slot)) std::string().swap(sub.wire);
      else sub.wire = wire;
    }
    e.photos.resize(v.photoUids.size());
    for (size_t p = 0; p < v.photoUids.size(); ++p) keep(e.photos, p, syncKey(kPhotoKind, v.photoUids[p]));
  }

  void refresh(const MotorStore& s, SyncPrints* prints) {
    if (store != &s) {
      kinds = {};
      store = &s;
      printsGen = 0;
    }
    if (prints && printsGen != prints->generation()) {
      forgetSlots();
      printsGen = prints->generation();
    }
    encode(s, match(s), prints);
  }

  // Finds the slots of entries that have none yet, side by side.
  void resolveSlots(SyncPrints& prints, const std::array<bool, kSyncKindCount>& todo) {
    std::vector<std::pair<const std::string*, SyncPrints::Slot**>> open;
    for (size_t k = 0; k < kSyncKindCount; ++k) {
      if (!todo[k]) continue;
      for (auto& e : kinds[k].entries) {
        if (!e.slot) open.emplace_back(&e.key, &e.slot);
        for (auto& sub : e.papers)
          if (!sub.slot) open.emplace_back(&sub.key, &sub.slot);
        for (auto& sub : e.photos)
          if (!sub.slot) open.emplace_back(&sub.key, &sub.slot);
      }
    }
    runSplit(open.size(), [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) *open[i].second = prints.findSlot(*open[i].first);
    });
  }
};

WireCache::WireCache() : impl_(std::make_unique<Impl>()) {}
WireCache::~WireCache() = default;

void WireCache::reset() { impl_ = std::make_unique<Impl>(); }

WireCache::Comparison WireCache::compare(const MotorStore& store, SyncPrints& prints) {
  Impl& im = *impl_;
  im.refresh(store, &prints);
  using Pending = Impl::Pending;

  // A kind is looked at again only when its entries changed or what the
  // website holds of it did; the others keep the last comparison's result.
  const uint64_t gen = prints.generation();
  auto versionsOf = [&](size_t k, uint64_t out[3]) {
    out[0] = prints.kindVersion(syncKinds()[k].name);
    out[1] = k == kKindVehicle ? prints.kindVersion(kPaperKind) : 0;
    out[2] = k == kKindVehicle ? prints.kindVersion(kPhotoKind) : 0;
  };
  std::array<bool, kSyncKindCount> todo{};
  std::array<std::array<uint64_t, 3>, kSyncKindCount> versions{};
  for (size_t k = 0; k < kSyncKindCount; ++k) {
    Impl::KindCache& c = im.kinds[k];
    versionsOf(k, versions[k].data());
    todo[k] = !c.compared || c.printsGen != gen || !std::equal(versions[k].begin(), versions[k].end(), c.printsVersion);
  }
  im.resolveSlots(prints, todo);
  const uint64_t epoch = nextEpoch();

  // Items held before whose form was let go, to be made again.
  struct Remake {
    size_t kind;  // kSyncKindCount for a paper
    size_t index;
    size_t sub;
  };
  std::vector<Remake> remakes;

  auto visit = [&](std::vector<Pending>& pending, size_t& heldSeen, std::string_view kind, const std::string& key,
                   const std::string& fp, std::string& wire, SyncPrints::Slot*& slot, const Remake& at) {
    if (!slot) slot = &prints.slotFor(key);
    SyncPrints::Slot& s = *slot;
    const bool again = s.seen == epoch;
    if (!again) {
      s.seen = epoch;
      if (s.value) ++heldSeen;
    }
    const bool held = s.value && *s.value == fp;
    if (again) {
      // Two records under one key: the key keeps its first place and takes
      // the last form, as a map of key → form would.
      for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (it->slot != slot || it->dropped) continue;
        if (held) {
          it->dropped = true;
        } else {
          it->fp = &fp;
          it->wire = &wire;
          if (wire.empty()) remakes.push_back(at);
        }
        return;
      }
    }
    if (held) {
      std::string().swap(wire);
      return;
    }
    if (wire.empty()) remakes.push_back(at);
    pending.push_back({kind, &key, &fp, &wire, slot, false});
  };

  for (size_t k = 0; k < kSyncKindCount; ++k) {
    if (!todo[k]) continue;
    Impl::KindCache& c = im.kinds[k];
    c.pending.clear();
    c.heldSeen = 0;
    auto& entries = c.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      Impl::Entry& e = entries[i];
      visit(c.pending, c.heldSeen, syncKinds()[k].name, e.key, e.fp, e.wire, e.slot, {k, i, 0});
    }
  }
  auto& vehicles = im.kinds[kKindVehicle].entries;
  Impl::KindCache& vc = im.kinds[kKindVehicle];
  size_t papersSeen = 0;
  if (todo[kKindVehicle]) {
    vc.paperPending.clear();
    for (size_t i = 0; i < vehicles.size(); ++i)
      for (size_t p = 0; p < vehicles[i].papers.size(); ++p) {
        Impl::Sub& sub = vehicles[i].papers[p];
        visit(vc.paperPending, papersSeen, kPaperKind, sub.key, sub.fp, sub.wire, sub.slot, {kSyncKindCount, i, p});
      }
    vc.heldSeen += papersSeen;
    vc.photosSeen = 0;
    for (auto& v : vehicles)
      for (auto& sub : v.photos) {
        if (!sub.slot) sub.slot = &prints.slotFor(sub.key);
        if (sub.slot->seen == epoch) continue;
        sub.slot->seen = epoch;
        if (sub.slot->value) ++vc.photosSeen;
      }
  }

  // Forms let go while the website held them, wanted again now that it does not.
  const SyncUidMaps maps = im.maps();
  runSplit(remakes.size(), [&](size_t from, size_t to) {
    std::string scratch;
    for (size_t r = from; r < to; ++r) {
      const Remake& m = remakes[r];
      if (m.kind == kSyncKindCount) {
        Impl::Sub& sub = vehicles[m.index].papers[m.sub];
        if (sub.wire.empty()) appendPaperWire(store.vehicles()[m.index], m.sub, sub.wire);
      } else {
        Impl::Entry& e = im.kinds[m.kind].entries[m.index];
        if (e.wire.empty()) appendRecordWire(store, m.kind, m.index, maps, scratch, e.wire);
      }
    }
  });

  size_t heldSeen = 0;
  for (size_t k = 0; k < kSyncKindCount; ++k) {
    Impl::KindCache& c = im.kinds[k];
    if (todo[k]) {
      c.compared = true;
      c.printsGen = gen;
      std::copy(versions[k].begin(), versions[k].end(), c.printsVersion);
      c.epoch = epoch;
    }
    heldSeen += c.heldSeen;
  }

  Comparison out;
  auto take = [&out](const std::vector<Pending>& pending) {
    for (const Pending& p : pending) {
      if (p.dropped) continue;
      out.changes.push_back({p.kind, *p.wire});
      out.sent.emplace_back(*p.key, *p.fp);
    }
  };
  for (size_t k = 0; k < kSyncKindCount; ++k) take(im.kinds[k].pending);
  take(vc.paperPending);

  // Every held key met above is still here; when the counts fall short,
  // find the ones that are not. A key counts as met when its kind's last
  // look marked it.
  if (heldSeen != prints.size() - prints.photoCount() || vc.photosSeen != prints.photoCount()) {
    auto epochOf = [&](std::string_view kind) -> uint64_t {
      if (kind == kPaperKind || kind == kPhotoKind) return vc.epoch;
      auto index = syncKindIndex(kind);
      return index ? im.kinds[*index].epoch : 0;
    };
    struct Gone {
      int position;
      uint64_t order;
      const std::string* key;
    };
    std::vector<Gone> gone;
    prints.forEachHeld([&](const std::string& key, const SyncPrints::Slot& slot) {
      const std::string_view kind = std::string_view(key).substr(0, key.find(':'));
      const uint64_t met = epochOf(kind);
      if (met != 0 && slot.seen == met) return;
      gone.push_back({syncOrderPosition(kind), slot.order, &key});
    });
    std::sort(gone.begin(), gone.end(), [](const Gone& a, const Gone& b) {
      return a.position != b.position ? a.position < b.position : a.order < b.order;
    });
    out.deleted.reserve(gone.size());
    for (const Gone& g : gone) out.deleted.push_back(*g.key);
  }
  return out;
}

std::vector<std::optional<std::string>> WireCache::fingerprints(
    const MotorStore& store, const std::vector<std::pair<std::string, std::string>>& keys) {
  Impl& im = *impl_;
  im.refresh(store, nullptr);
  std::vector<std::optional<std::string>> out(keys.size());
  // uid → fingerprint for the kinds asked about; a uid met twice takes the last form.
  std::array<std::unordered_map<std::string_view, const std::string*>, kSyncKindCount + 1> byUid;
  std::array<bool, kSyncKindCount + 1> built{};
  for (size_t q = 0; q < keys.size(); ++q) {
    const std::string& kind = keys[q].first;
    size_t k = kSyncKindCount;
    if (kind != kPaperKind) {
      auto index = syncKindIndex(kind);
      if (!index) continue;
      k = *index;
    }
    if (!built[k]) {
      built[k] = true;
      if (k == kSyncKindCount) {
        for (const auto& v : im.kinds[kKindVehicle].entries)
          for (const auto& sub : v.papers)
            byUid[k].insert_or_assign(std::string_view(sub.key).substr(kPaperKind.size() + 1), &sub.fp);
      } else {
        const size_t skip = syncKinds()[k].name.size() + 1;
        for (const auto& e : im.kinds[k].entries)
          byUid[k].insert_or_assign(std::string_view(e.key).substr(skip), &e.fp);
      }
    }
    auto it = byUid[k].find(keys[q].second);
    if (it != byUid[k].end()) out[q] = *it->second;
  }
  return out;
}

}  // namespace motors
