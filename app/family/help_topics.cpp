/*
 * Holds the help document compiled into the program and returns it as raw bytes. The text is one
 * JSON object whose "topics" list has seven entries, and each entry has the same keys: id, cat,
 * icon, title, route, summary, purpose, who, tags, a "related" list, five steps, three flow lines
 * and three tips. Each route is "/help/motors/" followed by the topic's own id. Every id named
 * under "related" belongs to a topic of this same document, so each cross reference points at a
 * topic that is present. When a topic is added or renamed, keep the ids unique and update the
 * routes and "related" lists that name it.
 */
#include "app/family/help_page.h"

namespace motors {

// The help shown on a first run without network, until the help service has
// answered once. English, in the help service's own topic form.
QByteArray veskHelpBuiltInDocument() {
  // The array is static, so it is built once and lives for the whole run; no memory is taken until
  // the return copies it. The raw-string delimiter means only the sequence of a closing
  // parenthesis, "json" and a quote ends the literal, so the topic texts can hold quotes,
  // parentheses and backslashes without C++ escapes. The values are still JSON strings, though: a
  // double quote or backslash inside one needs a JSON backslash escape or the decoder will reject
  // the whole document. The icons and apostrophes are written directly as characters.
  static const char kDocument[] = R"json({"topics": [
{"id": "vehicles", "cat": "stock", "icon": "🚗", "title": "Vehicles in stock",
 "route": "/help/motors/vehicles",
 "summary": "Add the cars, bikes and other vehicles you buy or take on consignment, with photos, papers and prices.",
 "purpose": "The Vehicles tab is your stock book. Every vehicle you own or sell for an owner has one card with its registration, make, model, year, prices, photos and the checklist of its papers.",
 "who": "Counter staff and the owner",
 "steps": [
  "Open the Vehicles tab and press Add vehicle.",
  "Choose the type, then fill in the registration number, make, model and year.",
  "Choose Bought outright or Consignment; for consignment enter the owner's name, phone and the price agreed with the owner.",
  "Enter the purchase price (for your own stock) and the asking price, then save.",
  "Open the card's menu to add photos, tick off papers and set the due dates of insurance and pollution papers."
 ],
 "flow": [
  "A new vehicle is Available; you can mark it Reserved when a buyer pays a token.",
  "Recording a sale marks it Sold and moves it to the Sales tab.",
  "A consignment vehicle can be returned to its owner; a bought one can be dismantled for parts."
 ],
 "tips": [
  "Search by registration number, make or model from the search field at the top.",
  "Keep at least one clear photo of the front and one of the odometer on every card.",
  "The filter chips show only available, reserved or sold vehicles."
 ],
 "related": ["sales", "parts"],
 "tags": ["car", "bike", "stock", "consignment", "photos", "papers", "registration"]},

{"id": "sales", "cat": "sales", "icon": "💰", "title": "Sales and payments",
 "route": "/help/motors/sales",
 "summary": "Record a sale, take the first payment and add the balance later; consignment sales work out your commission.",
 "purpose": "A sale ties a vehicle to its buyer and the price agreed. Payments can come in parts; the sale shows what is still due, and for a consignment vehicle the commission you keep and the payout owed to the owner.",
 "who": "Counter staff and the owner",
 "steps": [
  "On the vehicle's card open the menu and choose Record sale.",
  "Enter the buyer's name and phone, the sale price and the date.",
  "Enter the amount paid now and the payment mode (cash, UPI, bank or card).",
  "For a consignment vehicle check the commission; the payout to the owner is worked out for you.",
  "Later payments are added from the sale's card in the Sales tab."
 ],
 "flow": [
  "Every payment is kept with its date and mode and counts in the month's figures.",
  "A sale to a named buyer starts customer care: the next service date is followed for you.",
  "The balance due shows on the sale until it is paid in full."
 ],
 "tips": [
  "Share a payment receipt with the buyer from the payment's menu.",
  "Enter the buyer's mobile number so reminders can reach them later.",
  "The dashboard shows the month's sales, collections and profit."
 ],
 "related": ["vehicles", "books"],
 "tags": ["sale", "payment", "buyer", "receipt", "commission", "balance", "upi", "cash"]},

{"id": "workshop", "cat": "service", "icon": "🔧", "title": "Workshop and job cards",
 "route": "/help/motors/workshop",
 "summary": "Open a job card for every vehicle that comes in for service, add labour and parts, and deliver it with the bill.",
 "purpose": "The Service tab keeps the workshop's job cards. A job card holds the customer's vehicle and complaints, the labour and parts used, the discount and the payments, and follows the job from open to delivered.",
 "who": "Service advisers and mechanics",
 "steps": [
  "Open the Service tab and press New job card.",
  "Enter the customer's name, phone, the vehicle's registration and the complaints.",
  "Add labour lines and the parts used; parts are taken from the parts stock.",
  "Move the job to In progress and then Ready as the work goes on.",
  "Take the payment and mark the job Delivered when the customer collects the vehicle."
 ],
 "flow": [
  "Parts added to a job card leave the parts stock and return to it if removed.",
  "A delivered job card adds the vehicle to customer care with its next service date.",
  "A job status link can be shared with the customer when the website link is on."
 ],
 "tips": [
  "Write the complaints before anyone touches the vehicle.",
  "Call the customer for approval before extra work and note it on the job card.",
  "Print the job card or share it as a PDF from its menu."
 ],
 "related": ["parts", "sales"],
 "tags": ["service", "repair", "job", "labour", "mechanic", "delivery", "bill", "workshop"]},

{"id": "parts", "cat": "parts", "icon": "🧰", "title": "Parts stock and purchase orders",
 "route": "/help/motors/parts",
 "summary": "Keep count of every part, set reorder levels, and order from your vendors when stock runs low.",
 "purpose": "The Parts tab counts your stock; every movement in or out is kept. The Purchase tab holds purchase orders to your vendors, and the Vendors tab their names and phone numbers.",
 "who": "The store keeper and the owner",
 "steps": [
  "Open the Parts tab and press Add part; enter its name, number, price and stock in hand.",
  "Set a reorder level for parts you must never run out of.",
  "Open the Purchase tab and create an order for a vendor, or let the app draft one from the low-stock parts.",
  "Send the order to the vendor and mark it Sent.",
  "When the goods arrive, receive the order: the stock goes up by the quantities received."
 ],
 "flow": [
  "A part is low when its stock is at or below its reorder level.",
  "Parts used on job cards and parts harvested from dismantled vehicles move the stock too.",
  "Every stock movement shows in the part's history."
 ],
 "tips": [
  "Compare two vendors on price and delivery time before you order.",
  "Count the fast-moving parts once a month and correct the stock if needed.",
  "Receiving an order asks first, because it changes the stock."
 ],
 "related": ["workshop", "books"],
 "tags": ["parts", "stock", "spares", "vendor", "purchase", "order", "reorder", "low stock"]},

{"id": "books", "cat": "books", "icon": "📒", "title": "Books, expenses and backups",
 "route": "/help/motors/books",
 "summary": "Note the shop's expenses, see the month's profit and keep your data safe with backups.",
 "purpose": "The Books tab lists expenses and the month's profit and loss. All the shop's data lives on this computer; backups keep a copy you can restore, and the accountant export writes CSV files.",
 "who": "The owner and the accountant",
 "steps": [
  "Open the Books tab and add each expense with its category, amount and date.",
  "Check the month's sales, job income, expenses and profit at the top.",
  "From the menu choose Export backup and keep the file on a pen drive or in your mail.",
  "To move to a new computer, choose Restore from backup there and pick the file.",
  "Choose Export for accountant (CSV) to send the month's figures."
 ],
 "flow": [
  "The app also keeps its own daily backups; the Backups page lists them.",
  "Restoring a backup replaces all data, so the app asks first.",
  "Figures are worked out again from the records every time you open the tab."
 ],
 "tips": [
  "Take a backup at the end of every week and keep one copy away from the shop.",
  "Use the same expense categories every month so the months compare well.",
  "A backup holds everything, photos included."
 ],
 "related": ["sales", "website"],
 "tags": ["expense", "profit", "books", "backup", "restore", "csv", "accountant", "export"]},

{"id": "website", "cat": "online", "icon": "🌐", "title": "The website link and online showroom",
 "route": "/help/motors/website",
 "summary": "Link the app with your shop's website account to keep data on both, show vehicles online and receive enquiries.",
 "purpose": "The website link is optional. Once linked, the app exchanges every change with your website account, uploads vehicle photos, lists chosen vehicles in your online showroom and brings in enquiries and appointments.",
 "who": "The owner",
 "steps": [
  "From the menu open Website link.",
  "Sign in with your website user name and password, and the six-digit code when asked.",
  "On the first link, choose whether to add this computer's data or use the website's.",
  "Open a vehicle's menu and turn on Show in online showroom to list it.",
  "New enquiries appear under Enquiries in the menu; answer them from there."
 ],
 "flow": [
  "After each change the app waits a few seconds and then exchanges with the website.",
  "Work continues without internet; changes are sent when the connection is back.",
  "Signing out stops the exchange; the data on this computer stays."
 ],
 "tips": [
  "Link every counter computer with its own user so you can see who changed what.",
  "Share a job status link so customers can check their vehicle without calling.",
  "Check the last exchange time on the Website link page if something looks missing."
 ],
 "related": ["books", "family"],
 "tags": ["website", "online", "sync", "showroom", "enquiry", "link", "sign in", "internet"]},

{"id": "family", "cat": "family", "icon": "🧩", "title": "The family apps and updates",
 "route": "/help/motors/family",
 "summary": "See the other apps of the family, share your shop's name with them, and keep this app up to date.",
 "purpose": "This app belongs to a family of apps from one maker. The apps button shows them by section, shares your shop's name with the others on this computer, and tells you when a new version of this app is ready.",
 "who": "Everyone",
 "steps": [
  "Press the apps button in the top bar to see the family's apps.",
  "Press Connect to share your shop's name with the other apps on this computer.",
  "When a badge shows on the apps button, open it to see the update.",
  "The update downloads quietly; press Restart now to use it at once, or it is applied when you close the app.",
  "Press the help button in the top bar at any time to come back to this help."
 ],
 "flow": [
  "An update is checked before it is used; a package that fails the check is never run.",
  "Help topics are saved on this computer, so help works without internet too.",
  "Questions you ask here are answered by the family's help service."
 ],
 "tips": [
  "Close the app at the end of the day so a downloaded update is applied.",
  "Use Contact support when an answer does not help; leave a phone number or email.",
  "Open the full Help Center for longer guides in your browser."
 ],
 "related": ["website"],
 "tags": ["apps", "family", "update", "connect", "help", "support", "version"]}
]})json";
  // QByteArray's const char* constructor copies the bytes up to the first zero byte, which is the
  // literal's own terminator because the JSON text holds none. Each call therefore returns a
  // separate copy of the whole document without that terminator, and a caller may change its copy
  // without touching the static text.
  return QByteArray(kDocument);
}

}  // namespace motors
