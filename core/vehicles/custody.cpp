/*
 * Handles the consignment side of the vehicle records: the paper checklist picked by acquisition
 * mode, the register of consignment vehicles still held with its card text, and the printable
 * custody agreement. Every user-facing English text passes through the TranslateFn, which uses the
 * English as its key; untranslated leaves it unchanged. Money is shown in rounded whole rupees,
 * and commission with exactly one decimal. The only shared state is the constant checklist and
 * status lists.
 */
#include "core/vehicles/custody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/text/text_util.h"

namespace motors {

namespace {

// An absent string and an empty one both count as no text.
bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

// "₹" and the amount in whole rupees, grouped the Indian way.
std::string noteMoney(double rupees) { return "₹" + num0(std::round(rupees)); }

// Exactly one decimal, an exact half rounded away from zero (2.25 is 2.3),
// as the printed notes have always shown it.
std::string oneDecimal(double x) {
  // Without this, printf would print "-0.0" for negative zero.
  if (x == 0) return "0.0";  // also -0
  double p = x * 20;
  // Catches only exact ties. The product x*20 must be exact (the fma remainder is zero), a whole
  // number and odd, i.e. an odd number of twentieths. The 1e15 bound keeps p within long long.
  // Every other value goes to %.1f.
  bool exactHalf = std::isfinite(p) && std::fabs(p) < 1e15 && std::fma(x, 20, -p) == 0 && p == std::floor(p) &&
                   std::fmod(p, 2) != 0;
  if (exactHalf) {
    // p counts twentieths, so adding 1 and halving gives tenths rounded up in size. For 2.25, p is
    // 45, giving 23 tenths, "2.3"; for -2.25 it gives "-2.3".
    long long tenths = (static_cast<long long>(std::fabs(p)) + 1) / 2;
    return std::string(x < 0 ? "-" : "") + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", x);
  return buf;
}

// "Owner: name · contact", the contact only when there is one.
std::string ownerLine(const Vehicle& v, const TranslateFn& t) {
  // The name shows as "—" when absent or empty.
  std::string line = t("Owner") + ": " + (hasText(v.sourceName) ? *v.sourceName : "—");
  if (hasText(v.sourceContact)) line += " · " + *v.sourceContact;
  return line;
}

}  // namespace

// The default TranslateFn for the card and note functions.
std::string untranslated(const std::string& text) { return text; }

const std::vector<std::string> kConsignmentPapers = {
    "Written authority-to-sell / consignment note signed by owner",
    "Owner ID + RC copy on file",
    "Vehicle condition + photos recorded at handover",
    "Agree price floor + commission % in writing",
    "Buyer found — introduce to owner",
    "RC transfer DIRECT owner→buyer (Form 29/30) — no dealer transfer",
    "Insurance transfer / new policy in buyer name",
    "Collect commission (invoice) + pay owner the balance",
    "Handover vehicle, keys & papers to buyer; close custody",
};

const std::vector<std::string> kPurchasePapers = {
    "RC transfer application (Form 29 & 30)",
    "Seller signature on Form 29/30 + ID proof",
    "NOC from financier (if vehicle was on loan)",
    "Hypothecation termination (Form 35) if loan closed",
    "Insurance transfer / new policy in buyer name",
    "Valid PUC (pollution) certificate",
    "NOC from RTO (if inter-state transfer)",
    "Buyer KYC (Aadhaar/PAN, address, photos)",
    "Sale agreement / delivery note signed",
    "Handover: RC, keys, service book, spare",
};

// isPaperStatus accepts exactly these strings.
const std::vector<std::string> kPaperStatuses = {"pending", "in_progress", "done"};

const std::vector<std::string>& paperChecklist(const Vehicle& vehicle) {
  // Returns one of the two constant lists, so the reference stays valid for the whole program.
  return vehicle.isConsignment() ? kConsignmentPapers : kPurchasePapers;
}

bool isPaperStatus(std::string_view status) {
  return std::find(kPaperStatuses.begin(), kPaperStatuses.end(), status) != kPaperStatuses.end();
}

std::string paperStatusLabel(std::string_view status) {
  std::string label(status);
  // Underscores become spaces before capWord runs on the result.
  std::replace(label.begin(), label.end(), '_', ' ');
  return capWord(label);
}

std::vector<const Vehicle*> custodyRegister(const std::vector<Vehicle>& vehicles, const LocalDateTime& now) {
  std::vector<const Vehicle*> out;
  for (const Vehicle& v : vehicles)
    if (v.isConsignment() && v.inStock()) out.push_back(&v);
  // A vehicle with no take-in date sorts as if taken in now, after every earlier date. The stable
  // sort keeps the input order for equal dates.
  std::stable_sort(out.begin(), out.end(), [&now](const Vehicle* a, const Vehicle* b) {
    return a->acqDate.value_or(now) < b->acqDate.value_or(now);
  });
  return out;
}

std::optional<int64_t> daysInCustody(const Vehicle& vehicle, const LocalDateTime& now) {
  if (!vehicle.acqDate) return std::nullopt;
  // Integer division truncates toward zero, so a take-in date 12 hours ahead gives 0 and one 36
  // hours ahead gives -1.
  return (now.micros() - vehicle.acqDate->micros()) / LocalDateTime::kMicrosPerDay;
}

bool custodyOverdue(const Vehicle& vehicle, const LocalDateTime& now) {
  // The comparison is strict, so at exactly the stored time the vehicle is not yet overdue. With
  // no date set it is never overdue.
  return vehicle.custodyUntil && *vehicle.custodyUntil < now;
}

std::string custodyCardTitle(const Vehicle& vehicle) {
  // With no registration the title ends in " · ".
  return vehicle.title() + " · " + vehicle.regNo.value_or("");
}

std::vector<std::string> custodyCardLines(const Vehicle& vehicle, const LocalDateTime& now, const TranslateFn& t) {
  std::vector<std::string> lines;
  lines.push_back(ownerLine(vehicle, t));
  if (auto days = daysInCustody(vehicle, now)) lines.push_back(std::to_string(*days) + " " + t("days in custody"));
  if (vehicle.custodyUntil) lines.push_back(t("Return by") + " " + dateShort(vehicle.custodyUntil));
  return lines;
}

std::string custodyNoteText(const MotorStore& store, const Vehicle& v, const LocalDateTime& today,
                            const TranslateFn& t) {
  std::vector<std::string> lines;
  std::string shop = trim(store.shopName());
  // A blank shop name falls back to the translated "Used Vehicles", and the phone line appears
  // only when a phone is set.
  lines.push_back(shop.empty() ? t("Used Vehicles") : shop);
  std::string phone = trim(store.shopPhone());
  if (!phone.empty()) lines.push_back("📞 " + phone);
  lines.push_back(t("CONSIGNMENT / CUSTODY AGREEMENT"));
  lines.push_back(t("Date") + ": " + dateShort(today));
  // Each empty line becomes a blank line in the joined text.
  lines.emplace_back();
  lines.push_back(
      t("The vehicle below is placed by its owner in the custody of the above dealer to be offered for sale on the "
        "owner’s behalf. The dealer does NOT purchase the vehicle; on a successful sale the Registration "
        "Certificate (RC) is transferred DIRECTLY from the owner to the buyer, and the dealer retains the agreed "
        "commission only."));
  lines.emplace_back();
  lines.push_back(ownerLine(v, t));
  lines.push_back(t("Vehicle") + ": " + v.title());

  std::string reg = t("Reg. no.") + ": " + (hasText(v.regNo) ? *v.regNo : "—");
  // Kilometres are added only when recorded.
  if (v.km) reg += " · " + num0(static_cast<double>(*v.km)) + " km";
  lines.push_back(reg);

  std::string since = t("In custody since") + ": " + dateShort(v.acqDate);
  if (v.custodyUntil) since += " · " + t("until") + " " + dateShort(v.custodyUntil);
  lines.push_back(since);

  // The floor price is always printed, even at 0. The asking price and custody fee appear only
  // when above 0.
  std::string floor = t("Owner’s floor price") + ": " + noteMoney(v.priceFloor);
  if (v.askPrice > 0) floor += " · " + t("listed at") + " " + noteMoney(v.askPrice);
  lines.push_back(floor);

  // A commission of 2.25 prints as "2.3%".
  std::string commission = t("Dealer commission") + ": " + oneDecimal(v.commissionPct) + "%";
  if (v.custodyFee > 0) commission += " · " + t("custody/parking fee") + " " + noteMoney(v.custodyFee);
  lines.push_back(commission);

  if (hasText(v.conditionIn)) lines.push_back(t("Condition at handover") + ": " + *v.conditionIn);
  // What the dealer reported to the registering authority, once it has.
  if (v.receiptReportedOn) lines.push_back(t("Receipt from owner reported on") + ": " + dateShort(v.receiptReportedOn));
  if (v.deliveryReportedOn) lines.push_back(t("Delivery to buyer reported on") + ": " + dateShort(v.deliveryReportedOn));
  lines.emplace_back();
  lines.push_back("• " + t("The dealer holds the vehicle only in custody; ownership remains with the owner until sold."));
  lines.push_back("• " + t("The dealer may not sell below the owner’s floor price without consent."));
  lines.push_back("• " + t("On sale, RC transfer is owner→buyer directly; the dealer keeps the commission and pays "
                           "the owner the balance."));
  lines.push_back("• " + t("If unsold by the agreed date, the vehicle is returned to the owner."));
  lines.emplace_back();
  // Eight spaces keep the owner's and dealer's signature blanks apart on one line.
  lines.push_back(t("Owner signature") + ": ____________" + std::string(8, ' ') + t("Dealer signature") +
                  ": ____________");

  std::string out;
  // Joins the lines with '\n' and adds no trailing newline.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out.push_back('\n');
    out += lines[i];
  }
  return out;
}

}  // namespace motors
