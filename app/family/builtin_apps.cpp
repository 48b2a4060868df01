// The family's sections and apps compiled into the program: what the apps page
// shows before the first registry fetch, and where a registry app with an
// unknown section finds its own.
//
// The vehicle card's number entry opens the app with id "plates"; its label is
// "Read number plate" (shown through rt(), with "🔢 " in front).

#include "app/family/registry.h"

namespace motors {

namespace {

// One catalogue entry as UTF-8 literals. Every row's section is one of the ids that veskSections
// lists: "general", "social", "business", "trades" or "practice".
struct AppRow {
  const char* id;
  const char* name;
  const char* emoji;
  const char* about;
  const char* section;
};

// Fixed order: the apps page lists them in this order within each section.
constexpr AppRow kApps[] = {
    {"notes", "Daily Notes", "📝", "Notes, lists and reminders that stay on your device.", "general"},
    {"calc", "Smart Calculator", "🧮", "Calculator with GST, EMI and percentage tools.", "general"},
    {"calendar", "Festival Calendar", "📅", "Calendar with Indian festivals, holidays and good days.", "general"},
    {"scan", "Document Scanner", "📄", "Scan papers into clear PDFs and keep them in folders.", "general"},
    {"plates", "Number Plate Reader", "🔢", "Reads a vehicle number plate with the camera and shows its details.",
     "general"},
    {"chat", "Family Chat", "💬", "Chat and call with your family and friends.", "social"},
    {"mail", "Easy Mail", "✉️", "Simple email with a clean inbox.", "social"},
    {"photos", "Photo Album", "🖼️", "Keep, sort and share your photos and videos.", "social"},
    {"groups", "Community Groups", "👥", "Groups for your street, village or club, with notices and polls.",
     "social"},
    {"motors", "Motors", "🚗", "Used vehicles and the workshop: stock, sales, job cards and parts.", "business"},
    {"dues", "Customer Dues", "📒", "Customer credit and payments, with reminders for dues.", "business"},
    {"stock", "Stock Register", "📦", "Stock, purchases and low-stock alerts for your shop.", "business"},
    {"bills", "Bill Maker", "🧾", "GST bills and receipts in a few taps.", "business"},
    {"accounts", "Shop Accounts", "📊", "Daily sales, expenses and profit at a glance.", "business"},
    {"site", "Site Estimator", "🏗️", "Estimates, materials and daily work records for building sites.", "trades"},
    {"plot", "Plot Planner", "📐", "Plot size, facing and layout plans for a house or a shop.", "trades"},
    {"farm", "Farm Diary", "🌾", "Crops, costs, weather and market prices for your fields.", "trades"},
    {"trips", "Trip Log", "🚚", "Trips, fuel and driver payments for trucks and taxis.", "trades"},
    {"clinic", "Clinic Desk", "🩺", "Patient visits, prescriptions and follow-ups for a small clinic.",
     "practice"},
    {"tuition", "Tuition Register", "🎓", "Students, batches, attendance and fees for tutors.", "practice"},
    {"clients", "Client Files", "🗂️", "Client papers, deadlines and fees for accountants and advisers.",
     "practice"},
};

// Builds a VeskApp from a row, taking scheme, package and web from the id. For id "notes" the
// scheme is "tolven-notes", the package "in.tolven.notes" and web "notes". Any other VeskApp field
// keeps its default value.
VeskApp appOf(const AppRow& row) {
  VeskApp app;
  app.id = QString::fromUtf8(row.id);
  app.name = QString::fromUtf8(row.name);
  app.emoji = QString::fromUtf8(row.emoji);
  app.scheme = QStringLiteral("tolven-") + app.id;
  app.package = QStringLiteral("in.tolven.") + app.id;
  app.web = app.id;
  app.about = QString::fromUtf8(row.about);
  app.section = QString::fromUtf8(row.section);
  return app;
}

}  // namespace

// Built on the first call as a function-local static and returned by reference, so every caller
// shares this one list for the whole run. It holds five sections in a fixed order, each given as
// id, emoji, title and subtitle.
const QList<VeskSection>& veskSections() {
  static const QList<VeskSection> sections = {
      {QStringLiteral("general"), QStringLiteral("🌐"), QStringLiteral("General purpose apps"),
       QStringLiteral("Everyday apps for everyone.")},
      {QStringLiteral("social"), QStringLiteral("💬"), QStringLiteral("Social & communication"),
       QStringLiteral("Chat, mail, photos and videos with the people you know.")},
      {QStringLiteral("business"), QStringLiteral("💼"), QStringLiteral("Business apps"),
       QStringLiteral("Run a shop or a trade — credit, stock, sales and books.")},
      {QStringLiteral("trades"), QStringLiteral("🛠️"), QStringLiteral("Trades & field work"),
       QStringLiteral("For builders, farmers and drivers — plan the work, count the costs.")},
      {QStringLiteral("practice"), QStringLiteral("🩺"), QStringLiteral("Clinics & professional practice"),
       QStringLiteral("For doctors, tutors and advisers — visits, records and fees.")},
  };
  return sections;
}

// Converts kApps on the first call only and keeps its order: 21 apps, five general, four social,
// five business, four trades and three practice. Later calls return the same list without
// rebuilding it.
const QList<VeskApp>& builtInVeskApps() {
  static const QList<VeskApp> apps = [] {
    QList<VeskApp> list;
    for (const AppRow& row : kApps) list.append(appOf(row));
    return list;
  }();
  return apps;
}

}  // namespace motors
