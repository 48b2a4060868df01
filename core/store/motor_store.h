#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/records.h"
#include "core/store/record_list.h"

namespace motors {

class DocumentWriter;
class Preferences;
struct DocumentSnapshot;

// The preference key of the store document.
inline constexpr const char* kStoreKey = "motor_store_v1";

// What restoreBackup reports.
struct RestoreResult {
  enum class Kind { Ok, FormatError, StorageError };
  Kind kind = Kind::Ok;
  std::string message;  // "not a motors backup", "backup file is damaged", the decoder's message, ...
  bool ok() const { return kind == Kind::Ok; }
};

// The document read off the preference store, ready to be taken over by the
// store on the UI thread. Reading it may run on another thread.
struct LoadedDocument;

// The single owner of every business record and of the shop profile.
// Everything runs on one thread; only the durable write of the document runs
// on a background writer.
class MotorStore {
 public:
  MotorStore();
  ~MotorStore();  // waits for the last write
  MotorStore(const MotorStore&) = delete;
  MotorStore& operator=(const MotorStore&) = delete;

  // ---- loading ----
  // Loads the document, or seeds and saves the demo data when none is stored.
  void init(std::shared_ptr<Preferences> prefs);
  // init in two halves: read and decode (any thread), then take over (store thread).
  static std::shared_ptr<LoadedDocument> readDocument(const std::shared_ptr<Preferences>& prefs);
  void finishInit(std::shared_ptr<Preferences> prefs, std::shared_ptr<LoadedDocument> doc);
  bool loaded() const { return loaded_; }
  // Set when the stored document could not be read at start; the text was
  // kept aside under problemKey(). Empty otherwise.
  const std::string& problemText() const { return problemText_; }
  const std::string& problemKey() const { return problemKey_; }

  // ---- the lists (read-only to callers) ----
  const RecordList<Vehicle>& vehicles() const { return vehicles_; }
  const RecordList<Sale>& sales() const { return sales_; }
  const RecordList<Part>& parts() const { return parts_; }
  const RecordList<PartMove>& partMoves() const { return partMoves_; }
  const RecordList<Job>& jobs() const { return jobs_; }
  const RecordList<JobPart>& jobParts() const { return jobParts_; }
  const RecordList<Appointment>& appointments() const { return appointments_; }
  const RecordList<Expense>& expenses() const { return expenses_; }
  const RecordList<Vendor>& vendors() const { return vendors_; }
  const RecordList<PurchaseOrder>& purchaseOrders() const { return purchaseOrders_; }
  const RecordList<POLine>& poLines() const { return poLines_; }
  const RecordList<Enquiry>& enquiries() const { return enquiries_; }
  const RecordList<Payment>& payments() const { return payments_; }
  const RecordList<CareVehicle>& cares() const { return cares_; }
  const RecordList<Reminder>& reminders() const { return reminders_; }

  // ---- profile ----
  const std::string& shopName() const { return shopName_; }
  const std::string& shopTagline() const { return shopTagline_; }
  const std::string& shopPhone() const { return shopPhone_; }
  const std::string& shopAddress() const { return shopAddress_; }
  const std::string& shopLogo() const { return shopLogo_; }
  // Replaces each given field; an empty text clears it. Commits.
  void saveProfile(const std::string& name, std::optional<std::string> tagline = std::nullopt,
                   std::optional<std::string> phone = std::nullopt,
                   std::optional<std::string> address = std::nullopt,
                   std::optional<std::string> logo = std::nullopt);

  // ---- change notification ----
  // Called after every commit (local, sync or restore). Returns a handle for removeListener.
  int addListener(std::function<void()> fn);
  void removeListener(int handle);
  // Called after every local commit; set by the sync client.
  std::function<void()> onLocalChange;

  // ---- identities ----
  template <class T>
  static int64_t nextId(const RecordList<T>& list) { return list.nextId(); }
  // 16 lowercase hex digits from the operating system's secure random source.
  static std::string newUid();
  void ensureUids();

  // ---- document ----
  // The compact store document.
  std::string toJson();
  // Ends a sync run that changed records: saves and notifies, never calls onLocalChange.
  void commitFromSync();
  // Waits until everything committed so far is on disk; true when the last write was confirmed.
  bool flush();

  void clearAll();
  void resetAll();
  const Vehicle* vehicleById(int64_t id) const { return vehicles_.byId(id); }

  // ---- backups ----
  // The backup file's text: {"app":"motors","format":1,"exported_at":...,"data":{...}}.
  std::string exportBackup();
  // Replaces everything with the backup's data, all or nothing.
  RestoreResult restoreBackup(std::string_view text);
  // "motors-backup-YYYYMMDD-HHMM.json" for the given local time.
  static std::string backupFileName(const LocalDateTime& at);

  // ---- vehicles and sales ----
  // (operations of the vehicle area are declared here)

  // ---- custody ----

  // ---- workshop ----
  // Adds a job card (next id, "JOB-" number when it has none); returns it as added.
  Job addJob(Job job);
  // Adds a stock part (next id); returns it as added.
  Part addPart(Part part);
  // Records a stock movement of a part and changes its stock (never below 0).
  void movePart(int64_t partId, const std::string& mtype, double qty, double rate,
                std::optional<std::string> party = std::nullopt, std::optional<std::string> note = std::nullopt);

  // ---- buying ----

  // ---- care ----
  // Creates or updates the buyer's customer vehicle; does not commit. Absent
  // when nothing is followed (no buyer name or contact).
  std::optional<CareVehicle> careFromSale(const Vehicle& vehicle, const Sale& sale);
  // Creates or updates the customer vehicle of a delivered job; does not commit.
  std::optional<CareVehicle> careFromJob(const Job& job);

  // ---- front desk ----

 private:
  friend struct StoreTestAccess;

  // Replaces all content with a document; false (content unchanged) when it cannot be read.
  bool fromJson(const JsonValue& doc, std::string* error = nullptr);
  // ensureUids, then queue the document; returns the write's sequence number (0 when no store).
  uint64_t queueSave();
  bool trySave();
  void save();
  void commit();
  void notify();
  void clear();
  void seedDemo();
  DocumentSnapshot snapshot();
  // Marks a vehicle changed; photosChanged also drops its encoded photos.
  Vehicle& editVehicle(size_t i, bool photosChanged = false);

  RecordList<Vehicle> vehicles_;
  RecordList<Sale> sales_;
  RecordList<Part> parts_;
  RecordList<PartMove> partMoves_;
  RecordList<Job> jobs_;
  RecordList<JobPart> jobParts_;
  RecordList<Appointment> appointments_;
  RecordList<Expense> expenses_;
  RecordList<Vendor> vendors_;
  RecordList<PurchaseOrder> purchaseOrders_;
  RecordList<POLine> poLines_;
  RecordList<Enquiry> enquiries_;
  RecordList<Payment> payments_;
  RecordList<CareVehicle> cares_;
  RecordList<Reminder> reminders_;

  std::string shopName_, shopTagline_, shopPhone_, shopAddress_, shopLogo_;
  bool loaded_ = false;
  std::string problemText_, problemKey_;

  std::shared_ptr<Preferences> prefs_;
  std::unique_ptr<DocumentWriter> writer_;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

}  // namespace motors
