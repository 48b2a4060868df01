#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/gst/gst_settings.h"
#include "core/gst/gstin.h"
#include "core/json/padded_text.h"
#include "core/records/records.h"
#include "core/store/record_list.h"
#include "core/store/removal.h"
#include "core/trips/trip_rules.h"

namespace motors {

class DocumentWriter;
class JsonDocumentReader;
class EditLog;
class Preferences;
struct LogShadow;
struct RecordChange;
struct DocumentSnapshot;

// The preference key of the store document.
inline constexpr const char* kStoreKey = "motor_store_v1";

// What restoreBackup reports.
struct RestoreResult {
  // OutOfMemory: the backup is too large to be read here; nothing changed.
  enum class Kind { Ok, FormatError, StorageError, OutOfMemory };
  Kind kind = Kind::Ok;
  std::string message;  // "not a motors backup", "backup file is damaged", the decoder's message, ...
  bool ok() const { return kind == Kind::Ok; }
};

// A backup file's text as the pieces of the store snapshot it was taken
// from (cached record texts, the photos' own buffers): taken on the store's
// thread in a moment, written out on any thread without ever being joined
// into one string. Copies share the pieces.
class BackupPieces {
 public:
  std::vector<std::string_view> parts() const;
  size_t size() const;
  std::string join() const;

 private:
  friend class MotorStore;
  std::string head_;
  std::shared_ptr<const DocumentSnapshot> doc_;
  std::string tail_;  // members after the data (the edit log's files)
};

// The document read off the preference store, ready to be taken over by the
// store on the UI thread. Reading it may run on another thread.
struct LoadedDocument;

// What startTrip and endTrip report: the trip as stored, or the problem.
struct TripOutcome {
  TripProblem problem = TripProblem::None;
  Trip trip;
  bool ok() const { return problem == TripProblem::None; }
};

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
  // encodeAll also encodes every record's JSON text, so that the first
  // change after start does not pay for it on the store's thread.
  static std::shared_ptr<LoadedDocument> readDocument(const std::shared_ptr<Preferences>& prefs,
                                                      bool encodeAll = false);
  void finishInit(std::shared_ptr<Preferences> prefs, std::shared_ptr<LoadedDocument> doc);
  bool loaded() const { return loaded_; }
  // Set when the stored document could not be read at start; the text was
  // kept aside under problemKey(). Empty otherwise.
  const std::string& problemText() const { return problemText_; }
  const std::string& problemKey() const { return problemKey_; }
  // Photos the stored document names whose files were not found at start.
  // They are shown empty, and their names are kept for when the files are
  // put back.
  size_t missingPhotoFiles() const { return missingPhotoFiles_; }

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
  const RecordList<Trip>& trips() const { return trips_; }
  // fn(key, list) for every list the document holds, in document order (see
  // StoreLists): a list written only when it has records is left out while empty.
  template <class Fn>
  void forEachList(Fn&& fn) const;

  // ---- profile ----
  const std::string& shopName() const { return shopName_; }
  const std::string& shopTagline() const { return shopTagline_; }
  const std::string& shopPhone() const { return shopPhone_; }
  const std::string& shopAddress() const { return shopAddress_; }
  const std::string& shopLogo() const { return shopLogo_; }
  // The shop's GST identification number for its papers; empty when not set.
  const std::string& shopGstin() const { return shopGstin_; }
  // Replaces each given field; an empty text clears it. Commits.
  void saveProfile(const std::string& name, std::optional<std::string> tagline = std::nullopt,
                   std::optional<std::string> phone = std::nullopt,
                   std::optional<std::string> address = std::nullopt,
                   std::optional<std::string> logo = std::nullopt,
                   std::optional<std::string> gstin = std::nullopt);

  // ---- the dealer's own details (UPI, authorisation) ----
  // The shop's UPI ID for payment links and QR codes; empty when not set.
  const std::string& shopUpiId() const { return shopUpiId_; }
  // The dealer's authorisation certificate number and its valid-till date.
  const std::string& authCertNo() const { return authCertNo_; }
  const OptDate& authValidTill() const { return authValidTill_; }
  // Replaces all three (an empty text or absent date clears it) and commits.
  // False, with nothing changed, when the UPI ID is not blank and not of the
  // shape name@handle.
  bool saveDealerProfile(const std::string& upiId, const std::string& certNo, const OptDate& validTill);
  // ---- GST ----
  // Apply only while the shop has a valid GSTIN; a shop without one (or with
  // one typed before GSTINs were checked that fails the check) bills as before.
  bool gstActive() const;
  const GstSettings& gstSettings() const { return gst_; }
  // Sets the GSTIN (normalised; "" switches GST off) with the settings: the
  // state comes from the GSTIN when one is given. Refused, with nothing
  // saved, with the reason for a bad GSTIN, state, rate, SAC or prefix. The
  // list of cancelled invoices is the store's own and is kept.
  gst::Check saveGstProfile(const std::string& gstin, GstSettings settings);
  // The customer's GSTIN and the place of supply chosen on a bill (a job,
  // a vehicle sale or a counter-sale movement, by id). Refused with the
  // reason, nothing saved, for a bad GSTIN or an unknown state.
  gst::Check setJobInvoiceParty(int64_t jobId, const std::string& gstin, const std::string& state);
  gst::Check setSaleInvoiceParty(int64_t saleId, const std::string& gstin, const std::string& state);
  gst::Check setCounterInvoiceParty(int64_t moveId, const std::string& gstin, const std::string& state);
  // The next number of this device's series for the day's financial year,
  // without taking it.
  std::string peekInvoiceNumber(const LocalDateTime& day) const;

  // ---- change notification ----
  // Called after every commit (local, sync or restore). Returns a handle for removeListener.
  int addListener(std::function<void()> fn);
  void removeListener(int handle);
  // Called after every local commit; set by the sync client.
  std::function<void()> onLocalChange;

  // ---- identities ----
  // 0 when the list's largest id is the largest integer. An operation that
  // would add a record to such a list changes nothing: one returning the
  // record returns it with id 0, the others report false, none or 0.
  template <class T>
  static int64_t nextId(const RecordList<T>& list) { return list.nextId(); }
  // 16 lowercase hex digits from the operating system's secure random source.
  static std::string newUid();
  void ensureUids();

  // ---- document ----
  // The compact store document.
  std::string toJson();
  // Ends a sync run that changed records: saves and notifies, never calls
  // onLocalChange. Returns the write's number for writeOutcome(); 0 when the
  // write could not even be queued (it has failed).
  uint64_t commitFromSync();
  // How write seq went, without waiting: absent while it is under way. A
  // later write that carries its content answers for it.
  std::optional<bool> writeOutcome(uint64_t seq) const;
  // Waits until everything committed so far is on disk; true when the last write was confirmed.
  bool flush();
  // Told the outcome of every durable write of the document (true: it is on
  // disk). Called on the writer's thread, or on the caller's when a write
  // could not even be queued: hand it to the UI thread before showing it.
  // Setting or clearing it waits for a call under way to end.
  void setWriteListener(std::function<void(bool ok)> fn);

  void clearAll();
  void resetAll();
  const Vehicle* vehicleById(int64_t id) const { return vehicles_.byId(id); }

  // ---- backups ----
  // The backup file's text: {"app":"motors","format":1,"exported_at":...,"data":{...}}.
  std::string exportBackup();
  // The same backup as pieces, for writing it out on another thread.
  BackupPieces exportBackupPieces();
  // Replaces everything with the backup's data, all or nothing.
  RestoreResult restoreBackup(std::string_view text);
  // The same on a text read straight into memory of its own, which the
  // restore takes over and gives back as it reads (a backup with photos is
  // never held twice).
  RestoreResult restoreBackup(PaddedText text);
  // "motors-backup-YYYYMMDD-HHMM.json" for the given local time.
  static std::string backupFileName(const LocalDateTime& at);

  // ---- vehicles and sales ----
  // Adds a new vehicle under the next id; returns it as added.
  Vehicle addVehicle(Vehicle vehicle);
  // The stored vehicle with the copy's id takes the copy's fields (its uid,
  // and its photo uids while the photos are the same, stay). False (nothing
  // saved) when there is none.
  bool saveVehicle(const Vehicle& changed);
  // Removes the vehicle with every sale, payment and enquiry under its id;
  // care records, appointments, harvested parts and movements stay. False
  // when there was no such vehicle.
  bool deleteVehicle(int64_t vehicleId);
  // Records the sale, marks the vehicle sold, takes the first payment when
  // it is above 0 and follows the buyer's vehicle. Absent, with nothing
  // changed, when the vehicle is unknown or already sold, returned or
  // dismantled.
  std::optional<Sale> sellVehicle(int64_t vehicleId, Sale sale, double initialPayment);
  // The vehicle's first sale in list order.
  const Sale* saleForVehicle(int64_t vehicleId) const;
  // The vehicle's payments, oldest first; an undated one counts as 1 Jan 2000.
  std::vector<Payment> paymentsFor(int64_t vehicleId) const;
  double paidFor(int64_t vehicleId) const;
  // Adds a payment under the next id; returns it as added.
  Payment addPayment(Payment payment);
  // False when there is no payment with that id.
  bool deletePayment(int64_t paymentId);
  // Appends a photo (Base64 of the image file) with a fresh uid.
  bool addVehiclePhoto(int64_t vehicleId, std::string base64);
  // Removes the photo at the index together with its uid; false when the
  // index is outside the list (the uids are still brought in line and saved).
  bool removeVehiclePhoto(int64_t vehicleId, int64_t index);

  // ---- custody ----
  // Fills an empty papers checklist from the template of the vehicle's mode;
  // false when it already has one.
  bool seedPapers(int64_t vehicleId);
  // Sets one checklist entry to "pending", "in_progress" or "done"; false
  // (nothing changed) for another status or an index outside the list.
  bool setPaperStatus(int64_t vehicleId, int64_t index, const std::string& status);
  // Hands a consignment vehicle in stock back to its owner; a non-blank note
  // is added to the vehicle's notes. False (nothing changed) otherwise.
  bool returnVehicle(int64_t vehicleId, const std::string& note);
  // Takes a bought vehicle in stock apart for parts; false (nothing saved) otherwise.
  bool dismantle(int64_t vehicleId);
  // Adds a used part taken from the vehicle and receives the quantity into
  // stock (1 when the quantity is not above 0). Absent when the vehicle is
  // unknown or the name is blank.
  std::optional<Part> harvestPart(int64_t vehicleId, const std::string& name, const std::string& partNo,
                                  double cost, double qty, double sellPrice);

  // ---- workshop ----
  // Adds a job card (next id, "JOB-" number when it has none); returns it as added.
  Job addJob(Job job);
  // Adds a stock part (next id); returns it as added.
  Part addPart(Part part);
  // Records a stock movement of a part and changes its stock (never below 0).
  void movePart(int64_t partId, const std::string& mtype, double qty, double rate,
                std::optional<std::string> party = std::nullopt, std::optional<std::string> note = std::nullopt);
  // Edits made on a copy: the stored job or part with the same id takes the
  // copy's fields (its uid stays). False when there is none.
  bool saveJob(const Job& job);
  // The labour charge and discount of a job; false (nothing changed) for an
  // unknown job, an amount below 0 or a discount above the bill (the labour
  // and the lines).
  bool setJobCharges(int64_t jobId, double labour, double discount);
  bool savePart(const Part& part);
  // Any status; "delivered" delivers the job.
  bool setJobStatus(int64_t jobId, const std::string& status);
  // Adds to the job's running paid total and keeps the payment with its mode
  // (the sale payments' cash, upi, bank, finance; none when not known); a
  // "ready" job is delivered with it.
  bool recordJobPayment(int64_t jobId, double amount, std::optional<std::string> mode = std::nullopt);
  // Delivered with nothing left to pay: changed only after it is reopened.
  bool jobLocked(const Job& job) const;
  // Sets a locked job back to "ready"; false when the job is not locked.
  bool reopenJob(int64_t jobId);
  // Marks the job delivered, keeps the first delivery time, follows the
  // vehicle in customer care.
  bool deliverJob(int64_t jobId);
  // Removes the job and its lines; issued stock is not given back.
  bool deleteJob(int64_t jobId);
  // The job's lines in the order added.
  std::vector<JobPart> partsForJob(int64_t jobId) const;
  // Where the job's lines are in jobParts(), in list order; null when it has
  // none. The index is made again after the lines change; call it on the
  // store's thread only.
  const std::vector<uint32_t>* jobLineIndexes(int64_t jobId) const;
  double jobTotal(const Job& job) const;
  double jobProfit(const Job& job) const;
  // Adds a line to a job; with a stock part, issues the line's qty from it.
  JobPart addJobPart(JobPart line, std::optional<int64_t> stockPartId = std::nullopt);
  bool deleteJobPart(int64_t lineId);
  // Removes the part only; records naming it keep its id.
  bool deletePart(int64_t partId);
  // Closes a showroom part order and sells its quantity, once; false (nothing
  // changed) when its part is gone or it was closed already.
  bool sellPartOrder(int64_t enquiryId);

  // ---- buying ----
  // Adds an order ("PO-" number and date when missing); returns it as added.
  PurchaseOrder addPO(PurchaseOrder po);
  // Edit made on a copy (status changes from the order card).
  bool savePO(const PurchaseOrder& po);
  POLine addPOLine(POLine line);
  bool deletePOLine(int64_t lineId);
  // Removes the order and its lines; received stock stays.
  bool deletePO(int64_t poId);
  std::vector<POLine> linesForPO(int64_t poId) const;
  double poTotal(const PurchaseOrder& po) const;
  // The vendor's name; empty when there is no such vendor.
  std::string vendorName(std::optional<int64_t> vendorId) const;
  // Adds every line with a live part to its stock and marks the order
  // received. False (nothing changed) for a received or cancelled order.
  bool receivePO(int64_t poId);
  // Drafts one order per vendor of the low parts; returns how many.
  int generateAutoPO();
  Vendor addVendor(Vendor vendor);
  bool saveVendor(const Vendor& vendor);
  // Removes the vendor and clears it as preferred vendor of its parts.
  bool deleteVendor(int64_t vendorId);
  // Parts naming this vendor as preferred vendor.
  size_t partsForVendor(int64_t vendorId) const;
  Expense addExpense(Expense expense);
  bool deleteExpense(int64_t expenseId);

  // ---- removals that can be undone ----
  // Each takes the records out and returns them, for undoRemoval; empty when
  // there was nothing to remove.
  // The job and its lines; stock issued to it stays issued.
  Removal removeJob(int64_t jobId);
  // The line; a line issued from a stock part gives its quantity back with a
  // "return" movement.
  Removal removeJobLine(int64_t lineId);
  // The order and its lines; stock it brought in stays.
  Removal removePO(int64_t poId);
  Removal removePOLine(int64_t lineId);
  Removal removeExpense(int64_t expenseId);
  // The part only; records naming it keep its id.
  Removal removePart(int64_t partId);
  // The customer vehicle and the reminders sent for it.
  Removal removeCare(int64_t careId);
  // Puts the records back with their ids and uids and takes back the
  // movements the removal made, with their effect on stock. False, with
  // nothing changed, when an id was taken again meanwhile or the record a line
  // belongs to is gone.
  bool undoRemoval(const Removal& removal);

  // ---- care ----
  // Creates or updates the buyer's customer vehicle; does not commit. Absent
  // when nothing is followed (no buyer name or contact).
  std::optional<CareVehicle> careFromSale(const Vehicle& vehicle, const Sale& sale);
  // Creates or updates the customer vehicle of a delivered job; does not commit.
  std::optional<CareVehicle> careFromJob(const Job& job);
  // Adds a customer vehicle (next id, uid ""); returns it as added.
  CareVehicle addCare(CareVehicle c);
  // Saves an edited customer vehicle over the one with the same id (its id
  // and uid are kept); false when there is none.
  bool updateCare(const CareVehicle& c);
  // Removes the customer vehicle and every reminder sent for it.
  void deleteCare(int64_t careId);
  // Marks the customer vehicle serviced today, at km when given; false when
  // it is not in the list.
  bool careServiced(const CareVehicle& c, std::optional<int64_t> km = std::nullopt);
  // Records a reminder sent today for one due date; returns it as added.
  Reminder logReminder(const CareVehicle& c, const std::string& what, const LocalDateTime& due,
                       const std::string& channel);

  // ---- front desk ----
  Appointment addAppointment(Appointment a);
  void deleteAppointment(int64_t appointmentId);
  // Sets one of "requested", "confirmed", "done", "cancelled"; false (nothing
  // saved) for any other value or an unknown appointment.
  bool setAppointmentStatus(int64_t appointmentId, const std::string& status);
  // Opens a job card for the appointment and marks it done; absent when the
  // appointment is not in the list.
  std::optional<Job> appointmentToJob(const Appointment& a);
  // An enquiry taken at the counter (a phone call, a walk-in): next id, uid
  // "", created now when it has no date; returns it as added.
  Enquiry addEnquiry(Enquiry e);
  // Sets one of "new", "contacted", "booked", "closed"; false (nothing saved)
  // for any other value or an unknown enquiry.
  bool setEnquiryStatus(const Enquiry& e, const std::string& status);

  // ---- trips ----
  // Takes a vehicle in stock out on a trip; the trip made, or why not (nothing changed).
  TripOutcome startTrip(int64_t vehicleId, const TripStart& start);
  // Ends the vehicle's open trip; the vehicle's km becomes the odometer in.
  TripOutcome endTrip(int64_t vehicleId, int64_t odometerIn, const LocalDateTime& timeIn);
  // The vehicle's open trip, null when it is not out.
  const Trip* openTrip(int64_t vehicleId) const { return openTripOf(trips_.items(), vehicleId); }
  // Sets when the receipt of the vehicle from its owner (receipt true) or
  // its delivery to the buyer was reported; absent clears it. False for an
  // unknown vehicle.
  bool setReportedOn(int64_t vehicleId, bool receipt, const OptDate& on);

  // ---- sync ----
  // Changes written by a sync run. None of them commits: the run ends with
  // commitFromSync().
  // Empties every list and the profile, in memory only.
  void clearForSync();
  // Puts a record received from the website at index at of its list (the
  // record it replaces) or, without one, at the end; returns its index. The
  // record comes with its id and uid. Vehicles go through syncPutVehicle.
  template <class T>
  size_t syncPut(T record, std::optional<size_t> at);
  // keepPhotos: the vehicle keeps the photos it holds (they never travel with it).
  size_t syncPutVehicle(Vehicle vehicle, std::optional<size_t> at, bool keepPhotos);
  // Removes every record of T's list with this uid; returns how many.
  template <class T>
  size_t syncRemove(std::string_view uid);
  // Puts a checklist entry (with its "uid") on the first vehicle with that
  // uid: over its entry with the same uid, else at sortOrder (clamped; at the
  // end when absent). The entry leaves every vehicle with another uid. False,
  // with nothing changed, when no vehicle has that uid.
  bool syncPutPaper(std::string_view vehicleUid, PaperEntry paper, std::optional<int64_t> sortOrder);
  // Removes checklist entries with this uid from every vehicle; returns how many.
  size_t syncRemovePaper(std::string_view paperUid);
  // Appends a downloaded photo (Base64 of the image file) to the vehicle with
  // that uid; false when there is none or it holds the photo already.
  bool syncAttachPhoto(std::string_view vehicleUid, std::string_view photoUid, std::string base64);
  // Removes the photo with this uid from every vehicle holding it; returns how many.
  size_t syncRemovePhoto(std::string_view photoUid);
  void syncSetProfile(std::string name, std::string tagline, std::string phone, std::string address);
  void syncSetDealerProfile(std::string upiId, std::string certNo, OptDate validTill);
  // The record's JSON text as the last save encoded it, null when it has
  // none (never saved, or changed since). Valid until the record changes;
  // the sync reads it instead of encoding the record again.
  template <class T>
  const std::string* syncSavedText(size_t index) const;

  // ---- edit log ----
  // From here on every change is logged before its document is written.
  // First drops the open log's entries whose document never landed.
  void attachEditLog(std::shared_ptr<EditLog> log);
  const std::shared_ptr<EditLog>& editLog() const { return editLog_; }
  // The stored document matches no recent state the log knows (it was
  // replaced from outside the app); the log was left as it was.
  bool editLogMismatch() const { return editLogMismatch_; }

 private:
  friend struct StoreTestAccess;
  friend struct StoreLists;

  void adopt(LoadedDocument& doc);
  // Replaces everything with the data the reader holds, all or nothing.
  // editLogFiles: the backup's edit log files, when it carries them.
  RestoreResult restoreFrom(const JsonDocumentReader& reader, const JsonValue* editLogFiles = nullptr);
  // ensureUids, then queue the document; returns the write's sequence number (0 when no store).
  uint64_t queueSave();
  bool trySave();
  // Queues the document; the write's number, 0 when it could not be queued.
  uint64_t save();
  void reportWrite(bool ok);
  void commit();
  // movePart without the commit; the movement made, absent when none was.
  std::optional<PartMove> recordMove(int64_t partId, const std::string& mtype, double qty, double rate,
                                     std::optional<std::string> party, std::optional<std::string> note);
  void notify();
  void clear();
  void seedDemo();
  // photosApart: the stored form, naming each photo's file; otherwise the
  // document as it leaves the store, photos inside.
  DocumentSnapshot snapshot(bool photosApart = false);
  static std::shared_ptr<LoadedDocument> readDocumentOnce(const std::shared_ptr<Preferences>& prefs,
                                                          bool encodeAll);
  // Takes the next number of the series and remembers it on this device, so
  // that neither a delete nor a restored older backup hands it out again.
  std::string issueInvoiceNumber(const LocalDateTime& day);
  int64_t seriesHigh(const std::string& prefix, const std::string& year) const;
  // An invoiced record going away leaves its number in the series, cancelled.
  void keepCancelled(const GstInvoice& mark);
  void issueIfDue(GstInvoice& mark, const OptDate& day);

  // The edit log's hooks: what changed since the last commit, queued on
  // the log by queueSave before the document goes to the writer.
  class LogVia {  // names the operation behind the next commit ("restore", "sync", ...)
   public:
    LogVia(MotorStore& store, const char* via);
    ~LogVia();

   private:
    MotorStore& store_;
    const char* old_;
  };
  void logChanges(uint64_t seq);
  std::vector<RecordChange> changesSinceLastLog();
  std::shared_ptr<const std::string> loggedProfile();
  void recoverEditLog();
  // A restored backup's log files (its "editlog" member), when it has them.
  void adoptBackupLog(const JsonValue* files);
  std::shared_ptr<EditLog> editLog_;
  std::shared_ptr<LogShadow> logShadow_;
  const char* logVia_ = "";
  bool editLogMismatch_ = false;

  RecordList<Vehicle> vehicles_{1};  // photos make vehicles large: one per chunk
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
  RecordList<Trip> trips_;

  std::string shopName_, shopTagline_, shopPhone_, shopAddress_, shopLogo_, shopGstin_;
  std::string shopUpiId_, authCertNo_;
  OptDate authValidTill_;
  GstSettings gst_;
  bool loaded_ = false;
  std::string problemText_, problemKey_;
  size_t missingPhotoFiles_ = 0;

  // jobLineIndexes: job id -> its lines, as of jobParts_ at jobLinesVersion_.
  mutable std::unordered_map<int64_t, std::vector<uint32_t>> jobLines_;
  mutable uint64_t jobLinesVersion_ = UINT64_MAX;

  std::shared_ptr<Preferences> prefs_;
  std::mutex writeMu_;  // guards writeListener_
  std::function<void(bool)> writeListener_;
  std::unique_ptr<DocumentWriter> writer_;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

// One of the store's record lists: its key in the document and the member holding it.
template <class T>
struct StoreList {
  using Record = T;
  const char* key;
  RecordList<T> MotorStore::*member;
  // False for lists added after shops had stored documents: left out of the
  // document while empty, so those documents stay byte for byte the same.
  bool writtenWhenEmpty = true;
};

// The store's record lists in document order. Every walk over all of them
// (loading, encoding, clearing, counting, the tests) goes through this
// table, so adding a list is one line here.
struct StoreLists {
  static constexpr auto kTable = std::make_tuple(
      StoreList<Vehicle>{"vehicles", &MotorStore::vehicles_},
      StoreList<Sale>{"sales", &MotorStore::sales_},
      StoreList<Part>{"parts", &MotorStore::parts_},
      StoreList<PartMove>{"partMoves", &MotorStore::partMoves_},
      StoreList<Job>{"jobs", &MotorStore::jobs_},
      StoreList<JobPart>{"jobParts", &MotorStore::jobParts_},
      StoreList<Appointment>{"appointments", &MotorStore::appointments_},
      StoreList<Expense>{"expenses", &MotorStore::expenses_},
      StoreList<Vendor>{"vendors", &MotorStore::vendors_},
      StoreList<PurchaseOrder>{"purchaseOrders", &MotorStore::purchaseOrders_},
      StoreList<POLine>{"poLines", &MotorStore::poLines_},
      StoreList<Enquiry>{"enquiries", &MotorStore::enquiries_},
      StoreList<Payment>{"payments", &MotorStore::payments_},
      StoreList<CareVehicle>{"cares", &MotorStore::cares_},
      StoreList<Reminder>{"reminders", &MotorStore::reminders_},
      StoreList<Trip>{"trips", &MotorStore::trips_, false});
  static constexpr size_t kCount = std::tuple_size_v<std::remove_const_t<decltype(kTable)>>;

  // fn(index, list) for each, in order; index is a std::integral_constant,
  // so it can pick a tuple element.
  template <class Fn>
  static void forEach(Fn&& fn) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      (fn(std::integral_constant<size_t, I>{}, std::get<I>(kTable)), ...);
    }(std::make_index_sequence<kCount>{});
  }
};

template <class Fn>
void MotorStore::forEachList(Fn&& fn) const {
  StoreLists::forEach([&](auto, const auto& list) {
    if (list.writtenWhenEmpty || !(this->*list.member).empty()) fn(list.key, this->*list.member);
  });
}

}  // namespace motors
