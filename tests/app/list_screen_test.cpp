/*
 * Builds a list of hundreds of part cards and checks its behaviour. Only cards near the view are
 * built, and a store change keeps the scroll place and the focus. A keyed card is rebuilt only
 * when its key changes. Keys, menus, sheets, the floating button and accessible names also work.
 * PartsList fills the screen through addRecordItems, counting each card build per part id in built
 * and each main action in actions. The ListScreenTest fixture gives every test a fresh app on
 * in-memory preferences with an emptied store, and opens one PartsList whose cards map to store
 * order.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "app/screens/list_pieces.h"
#include "app/screens/workshop_forms.h"
#include "app/widgets/form_sheet.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// Zero-pads to four digits so titles sort as text in index order, e.g. partName(7) is "Part 0007"
// and sorts before "Part 0550"; the order checks below rely on this.
QString partName(int i) { return QStringLiteral("Part %1").arg(i, 4, 10, QLatin1Char('0')); }

// A list of every part by id, counting how often each card is built. Each
// card also shows the number of vendors (a record of another list), as a
// vehicle card shows its sale.
class PartsList : public ListScreen {
 public:
  // Picks the key passed to addRecordItems: None leaves the key function empty, Own keys a card on
  // its part's revision, OwnAndVendors also on the vendor count and each vendor's revision.
  enum class Keys { None, Own, OwnAndVendors };

  PartsList(ScreenContext& ctx, Keys keys, bool inSection)
      : ListScreen(ctx, QStringLiteral("partsList")), keys_(keys), inSection_(inSection) {}

  // Build count per part id, bumped each time the card factory runs; tests compare snapshots of it
  // to see which cards a change rebuilt.
  std::map<int64_t, int> built;
  // Times any card's main action ran, across all cards.
  int actions = 0;

 protected:
  // Lays out a summary label, then the cards either straight in the column or, when inSection_,
  // inside a nested widget with its own margins, so the list is also tested with cards that are
  // not direct children of the column.
  void fill(QVBoxLayout* column) override {
    auto* summary = textLabel(QStringLiteral("%1 parts").arg(store().parts().size()), 12);
    summary->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary);
    QVBoxLayout* into = column;
    if (inSection_) {
      auto* section = new QWidget;
      section->setObjectName(QStringLiteral("section"));
      into = new QVBoxLayout(section);
      into->setContentsMargins(8, 8, 8, 8);
      column->addWidget(section);
    }
    std::vector<const Part*> parts;
    // Pointers into the store's items in store order, which is the order list indices and idOf
    // refer to.
    for (const Part& p : store().parts().items()) parts.push_back(&p);
    // Stays empty for Keys::None; the tests expect such unkeyed cards to follow every store
    // change, vendor changes included.
    std::function<CardKey(const Part&)> key;
    if (keys_ == Keys::Own) key = [this](const Part& p) { return CardKey{revisionOf(store().parts(), p.id)}; };
    if (keys_ == Keys::OwnAndVendors)
      key = [this](const Part& p) {
        // Starts with the part's revision and the vendor count, then appends one revision per
        // vendor, so adding, removing or editing any vendor changes the key.
        CardKey k{revisionOf(store().parts(), p.id), store().vendors().size()};
        for (const Vendor& v : store().vendors()) k.push_back(revisionOf(store().vendors(), v.id));
        return k;
      };
    // The lambda builds the card for list index i when the list asks for it; the key, when set,
    // decides whether a live card may be kept across a store change.
    addRecordItems<Part>(
        into, parts, 8, &MotorStore::parts,
        [this](const Part& p, int i) -> QWidget* {
          // Counted first, so every build shows up in built, including cards later released when
          // they leave the view.
          ++built[p.id];
          auto* card = new ListCard;
          card->setObjectName(pieceName(QStringLiteral("card.%1").arg(i)));
          auto* column = new QVBoxLayout(card);
          auto* title = textLabel(qs(p.name), 14, 700, false, card);
          title->setObjectName(QStringLiteral("title"));
          title->setWordWrap(true);
          column->addWidget(title);
          // Reads the vendor count at build time, so the text only changes when the card is
          // rebuilt; this makes it a probe for cards left stale.
          auto* vendors = textLabel(QStringLiteral("%1 vendors").arg(store().vendors().size()), 11, 400, true, card);
          vendors->setObjectName(QStringLiteral("vendors"));
          column->addWidget(vendors);
          // Copied out so the menu and delete handlers capture the id by value rather than the
          // reference p into the store's items.
          const int64_t id = p.id;
          setCardAction(card, [this] { ++actions; });
          // The menu is filled each time it opens; Rename has no handler here (a test connects one
          // itself), while Delete removes this card's part from the store.
          setCardMenu(card, [this, id](QMenu& menu) {
            menu.addAction(QStringLiteral("Rename"))->setObjectName(QStringLiteral("rename"));
            QAction* remove = menu.addAction(QStringLiteral("Delete"));
            remove->setObjectName(QStringLiteral("delete"));
            // The screen as context object drops the connection if the screen is destroyed before
            // the menu action fires.
            QObject::connect(remove, &QAction::triggered, this, [this, id] { store().deletePart(id); });
          });
          // Registers the card with the keyboard list, which focusItem, listItem and the arrow
          // keys go through.
          addToList(card);
          return card;
        },
        key);
  }

 private:
  Keys keys_;
  bool inSection_;
};

// Fixture for one PartsList per test; TearDown closes any menu still open, then destroys the
// screen before the app, since the screen holds a context that refers to the app.
class ListScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    // Cleared after starting so each test begins with no parts or vendors, whatever startup put
    // there.
    app->store().clearAll();
    // Refers to *app, so it must not outlive app; every screen made by open shares it.
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
  }
  void TearDown() override {
    // A popup left open by a failed menu assertion would otherwise outlive its screen.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    screen.reset();
    app.reset();
  }

  MotorStore& store() { return app->store(); }
  void addParts(int n) {
    for (int i = 0; i < n; ++i) {
      Part p;
      p.name = partName(i).toStdString();
      store().addPart(p);
    }
  }
  // Activating the window and processing events lets the screen lay out and build its first
  // visible cards before the test inspects them; at 420x360 only a small share of hundreds of
  // cards fits.
  PartsList* open(PartsList::Keys keys, bool inSection = false, QSize size = QSize(420, 360)) {
    screen = std::make_unique<PartsList>(*ctx, keys, inSection);
    screen->resize(size);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    QCoreApplication::processEvents();
    return screen.get();
  }
  QScrollBar* bar() { return screen->scrollArea()->verticalScrollBar(); }
  static QString title(QWidget* card) {
    auto* l = card ? card->findChild<QLabel*>(QStringLiteral("title")) : nullptr;
    return l ? l->text() : QStringLiteral("<none>");
  }
  // The keyboard list's index of the focused card, -1 when the focus is elsewhere.
  int focusedIndex() {
    QWidget* focus = QApplication::focusWidget();
    // Stops at the first index whose card is the focus widget; a focus outside the list items
    // fails the contains check on every pass and the result is -1.
    for (int i = 0; focus && i < screen->itemCount(); ++i)
      if (screen->listItems().contains(focus) && screen->listItem(i) == focus) return i;
    return -1;
  }
  bool inView(QWidget* card) {
    QWidget* viewport = screen->scrollArea()->viewport();
    // Maps the card's top-left into viewport coordinates; the card counts as in view only when
    // wholly inside, so a half-shown card fails.
    const QRect r(card->mapTo(viewport, QPoint(0, 0)), card->size());
    return viewport->rect().contains(r);
  }
  void renamePart(int64_t id, const QString& name) {
    // Copies the stored part, changes only its name and saves it, so only that one record changes
    // in the store.
    Part p = *store().parts().byId(id);
    p.name = name.toStdString();
    store().savePart(p);
  }
  // List index equals store position, since fill hands the parts over in store order.
  int64_t idOf(int index) { return store().parts()[static_cast<size_t>(index)].id; }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<PartsList> screen;
};

// With 600 parts at 420x360, fewer than 40 cards are live at the top, about as many (within 3)
// after jumping to index 550, and none of them from the top any more.
TEST_F(ListScreenTest, OnlyTheCardsNearTheViewExistAtAnyDepth) {
  addParts(600);
  PartsList* list = open(PartsList::Keys::Own);
  // The focused card stays built wherever the list goes: no focus here.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  ASSERT_EQ(list->itemCount(), 600);
  const int atTop = static_cast<int>(list->listItems().size());
  EXPECT_GT(atTop, 0);
  EXPECT_LT(atTop, 40);
  EXPECT_EQ(title(list->listItems().first()), partName(0));

  list->scrollToItem(550);
  const QList<QWidget*> deep = list->listItems();
  EXPECT_LE(std::abs(static_cast<int>(deep.size()) - atTop), 3) << "as many live cards deep down as at the top";
  // The card scrolled to is at the top of the view, and the live ones are in order.
  EXPECT_EQ(title(list->listItem(550)), partName(550));
  EXPECT_TRUE(inView(list->listItem(550)));
  // Titles are zero-padded, so string order is index order: the live cards must come back
  // ascending.
  for (int i = 1; i < deep.size(); ++i) EXPECT_LT(title(deep[i - 1]), title(deep[i]));
  // Cards of any other place were let go.
  for (QWidget* card : deep) EXPECT_GT(title(card), partName(500));
}

// One parameter set: name becomes the test-name suffix, keys the card key mode, inSection whether
// cards sit in a nested section.
struct ChangeCase {
  const char* name;
  PartsList::Keys keys;
  bool inSection;
};

class ListScreenChangeTest : public ListScreenTest, public ::testing::WithParamInterface<ChangeCase> {};

// Scroll position and focus must survive a rename of a far record and of the focused card's own
// record; the longer title wraps, so the focused card grows and the next card must move down
// rather than overlap it.
TEST_P(ListScreenChangeTest, AChangeKeepsThePlaceTheFocusAndShowsTheNewText) {
  addParts(400);
  PartsList* list = open(GetParam().keys, GetParam().inSection);
  list->scrollToItem(300);
  // Two cards past the one scrolled to, so it sits inside the view without being the first card.
  QWidget* focused = list->focusItem(302);
  ASSERT_NE(focused, nullptr);
  ASSERT_TRUE(focused->hasFocus());
  const int scrollY = bar()->value();
  ASSERT_GT(scrollY, 0);

  // A record far away, then the focused card's own record.
  renamePart(idOf(5), QStringLiteral("Far away"));
  // Part 5 lies far above the view at 300, so renaming it must leave the scroll value untouched.
  EXPECT_EQ(bar()->value(), scrollY);
  EXPECT_EQ(focusedIndex(), 302);
  renamePart(idOf(302), QStringLiteral("Renamed part with a much longer name that wraps onto a second line"));
  EXPECT_EQ(bar()->value(), scrollY);
  EXPECT_EQ(focusedIndex(), 302);
  EXPECT_EQ(title(QApplication::focusWidget()),
            QStringLiteral("Renamed part with a much longer name that wraps onto a second line"));
  // Card 5 was far from the view during the rename; reaching it now must still show the new name.
  EXPECT_EQ(title(list->listItem(5)), QStringLiteral("Far away"));

  // A card taller than before pushes the next one down: nothing overlaps.
  QWidget* next = list->listItem(303);
  ASSERT_NE(next, nullptr);
  // Both geometries are relative to the same parent (the column or the section), so they compare
  // directly.
  EXPECT_GE(next->geometry().top(), QApplication::focusWidget()->geometry().bottom());
}

// Runs the change test unkeyed, keyed, and keyed inside a section; each name field becomes the
// suffix, e.g. Keys/ListScreenChangeTest.AChangeKeepsThePlaceTheFocusAndShowsTheNewText/keyed.
INSTANTIATE_TEST_SUITE_P(Keys, ListScreenChangeTest,
                         ::testing::Values(ChangeCase{"unkeyed", PartsList::Keys::None, false},
                                           ChangeCase{"keyed", PartsList::Keys::Own, false},
                                           ChangeCase{"keyedInASection", PartsList::Keys::Own, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With Keys::Own, renaming part 101 rebuilds only its card; every other live card stays the same
// widget, and a new vendor rebuilds nothing because the key ignores vendors.
TEST_F(ListScreenTest, KeyedCardsAreRebuiltOnlyWhenTheirKeyChanges) {
  addParts(200);
  PartsList* list = open(PartsList::Keys::Own);
  list->scrollToItem(100);
  const QList<QWidget*> before = list->listItems();
  ASSERT_GT(before.size(), 3);
  // Snapshot of build counts, so the rename's effect can be measured per part.
  const std::map<int64_t, int> builtBefore = list->built;
  const int64_t changed = idOf(101);

  renamePart(changed, QStringLiteral("New name"));
  EXPECT_EQ(title(list->listItem(101)), QStringLiteral("New name"));
  for (const auto& [id, n] : list->built)
    EXPECT_EQ(n, builtBefore.count(id) ? builtBefore.at(id) + (id == changed ? 1 : 0) : n) << "part " << id;
  EXPECT_EQ(list->built[changed], builtBefore.at(changed) + 1);
  const QList<QWidget*> after = list->listItems();
  // Every other live card is the very same widget as before.
  for (QWidget* card : before)
    if (title(card) != partName(101)) EXPECT_TRUE(after.contains(card)) << title(card).toStdString();
  EXPECT_EQ(after.size(), before.size());

  // The key holds only the part itself: a vendor added leaves these cards as
  // they were (what the key is for), where a key with the vendors rebuilds them.
  Vendor v;
  v.name = "Sharma Spares";
  // The vendor text on these cards is now out of date on purpose: Keys::Own ignores vendors, the
  // opposite of the unkeyed case tested next.
  store().addVendor(v);
  EXPECT_EQ(list->listItems(), after);
}

// Once unkeyed and once with a key that includes vendors: adding a vendor must update the vendor
// text on every live card while rebuilding at most the live cards plus two.
TEST_F(ListScreenTest, UnkeyedCardsNeverShowStaleData) {
  addParts(120);
  for (PartsList::Keys keys : {PartsList::Keys::None, PartsList::Keys::OwnAndVendors}) {
    // Starts each round from exactly 120 parts, so idOf, partName and list indices agree again.
    store().clearAll();
    addParts(120);
    // Replaces the previous round's screen and its build counts.
    PartsList* list = open(keys);
    list->scrollToItem(60);
    QWidget* card = list->listItem(61);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("vendors"))->text(), QStringLiteral("0 vendors"));
    const int liveBefore = static_cast<int>(list->listItems().size());
    const int builtBefore = [&] {
      int n = 0;
      for (const auto& e : list->built) n += e.second;
      return n;
    }();

    Vendor v;
    v.name = "Sharma Spares";
    store().addVendor(v);
    for (QWidget* c : list->listItems())
      EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("vendors"))->text(), QStringLiteral("1 vendors"));
    // Only the live cards were built again, not the whole list.
    int builtAfter = 0;
    for (const auto& e : list->built) builtAfter += e.second;
    // At most the live count plus two builds, far below the 120 a rebuild of the whole list would
    // make.
    EXPECT_LE(builtAfter - builtBefore, liveBefore + 2);
  }
}

// Covers Up and Down one card at a time with both ends as stops, Page Up and Down by more than one
// card, and Home and End to the first and last of 500, each target scrolled fully into view.
TEST_F(ListScreenTest, KeyboardMovesByCardPageAndToBothEnds) {
  addParts(500);
  PartsList* list = open(PartsList::Keys::Own);
  QWidget* first = list->focusItem(0);
  ASSERT_NE(first, nullptr);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(focusedIndex(), 0) << "Up on the first card stays";
  // One card per press: three Downs from card 0 land on card 3.
  for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedIndex(), 3);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  const int afterPage = focusedIndex();
  // Page Down from card 3 must move more than one card, so the index passes 4.
  EXPECT_GT(afterPage, 4) << "a page is more than one card";
  EXPECT_TRUE(inView(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  EXPECT_LT(focusedIndex(), afterPage);
  EXPECT_GE(focusedIndex(), 0);

  // End reaches index 499 even though that card was far from the view and not live before.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  EXPECT_EQ(focusedIndex(), 499);
  EXPECT_EQ(title(QApplication::focusWidget()), partName(499));
  EXPECT_TRUE(inView(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedIndex(), 499) << "Down on the last card stays";

  // Walking up card by card from the end passes every card in order.
  for (int i = 498; i >= 470; --i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_EQ(title(QApplication::focusWidget()), partName(i));
    ASSERT_TRUE(inView(QApplication::focusWidget())) << i;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  EXPECT_EQ(focusedIndex(), 0);
  EXPECT_TRUE(inView(QApplication::focusWidget()));
}

// Return runs the card's main action once. The menu key, Shift+F10 and a right click on a child
// label each open the card's two-entry menu. A menu stays open through record changes, and
// deleting a card's own record from its menu leaves a consistent list.
TEST_F(ListScreenTest, EnterRunsTheMainActionAndMenuKeysOpenTheMenu) {
  addParts(60);
  PartsList* list = open(PartsList::Keys::Own);
  QWidget* card = list->focusItem(2);
  ASSERT_NE(card, nullptr);
  QTest::keyClick(card, Qt::Key_Return);
  EXPECT_EQ(list->actions, 1);

  struct Opener {
    const char* name;
    std::function<void(QWidget*)> open;
  };
  // Three ways to open the context menu; each must give a menu whose first of two entries is
  // Rename.
  const Opener openers[] = {
      {"menu key", [](QWidget* c) { QTest::keyClick(c, Qt::Key_Menu); }},
      {"shift+F10", [](QWidget* c) { QTest::keyClick(c, Qt::Key_F10, Qt::ShiftModifier); }},
      {"right click",
       [](QWidget* c) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), c->mapToGlobal(QPoint(10, 10)));
         // Sent to the title label rather than the card, so the card must also catch context-menu
         // events from its children.
         QApplication::sendEvent(c->findChild<QLabel*>(QStringLiteral("title")), &event);
       }},
  };
  for (const Opener& o : openers) {
    o.open(card);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << o.name;
    ASSERT_EQ(menu->actions().size(), 2) << o.name;
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Rename"));
    menu->close();
    // Runs pending deletions so the closed menu is gone before the next opener looks up the active
    // popup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // An open menu outlives changes, even of its own card's record; the card
  // catches up once the menu closes.
  QTest::keyClick(card, Qt::Key_Menu);
  // QPointer turns null if a rebuild deletes the menu, which the next assertion would catch.
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  renamePart(idOf(30), QStringLiteral("Other"));
  renamePart(idOf(2), QStringLiteral("Its own"));
  ASSERT_FALSE(menu.isNull());
  EXPECT_TRUE(menu->isVisible());
  menu->close();
  // Gives the event loop a turn after the menu closes, so the card's catching up happens before
  // its title is read.
  QTest::qWait(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(title(list->listItem(2)), QStringLiteral("Its own"));

  // An action that removes the card's own record leaves a working list.
  QTest::keyClick(list->focusItem(2), Qt::Key_Menu);
  menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  // Deleting part 2 from its own card's menu must leave 59 items, with index 2 now showing the
  // part that was at index 3.
  menu->findChild<QAction*>(QStringLiteral("delete"))->trigger();
  menu->close();
  QTest::qWait(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->itemCount(), 59);
  EXPECT_EQ(title(list->listItem(2)), partName(3));
}

// The right button is pressed through the window as a platform event, so the menu opens from real
// mouse handling rather than a synthetic context-menu event.
TEST_F(ListScreenTest, ARightClickWithTheMouseOpensTheCardsMenu) {
  addParts(5);
  PartsList* list = open(PartsList::Keys::Own);
  QWidget* card = list->listItem(1);
  ASSERT_NE(card, nullptr);
  // Through the window, as the platform delivers it: the press is what opens a context menu.
  QLabel* label = card->findChild<QLabel*>(QStringLiteral("title"));
  // The point is mapped into the window so the click lands on card 1's title label.
  QTest::mouseClick(list->windowHandle(), Qt::RightButton, Qt::NoModifier, label->mapTo(list, QPoint(4, 4)));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().value(0)->text(), QStringLiteral("Rename"));
  menu->close();
}

// A sheet opened from a card gives the focus back to that card once it
// closes, found by its record even when the change moved it.
TEST_F(ListScreenTest, TheFocusComesBackToTheCardASheetChanged) {
  // Four cases on card 6: saved, saved while part 0 is also removed so the card moves to index 5,
  // cancelled, and opened from the card's menu; the focus must return to the same part's card,
  // showing the new title only when saved.
  addParts(40);
  PartsList* list = open(PartsList::Keys::Own);
  struct Case {
    const char* name;
    bool save;
    bool removeFirst;  // the save also removes a card above, so the card moves up
    bool viaMenu;
  };
  for (Case c : {Case{"saved", true, false, false}, Case{"saved, card moved", true, true, false},
                 Case{"cancelled", false, false, false}, Case{"from the menu", true, false, true}}) {
    SCOPED_TRACE(c.name);
    QWidget* card = list->focusItem(6);
    ASSERT_NE(card, nullptr);
    const int64_t id = idOf(6);
    const QString renamed = QStringLiteral("Renamed %1").arg(id);
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Name"));
    // The second callback runs on save: it renames the part and, in the moved case, also removes
    // the first part, so the focused card's index changes under the sheet.
    auto openSheet = [&] {
      showFormSheet(
          list, [field](FormSheet&) { return QList<QWidget*>{field}; },
          [&](FormSheet&) {
            renamePart(id, field->text());
            if (c.removeFirst) store().deletePart(idOf(0));
            return true;
          },
          QStringLiteral("Rename"));
    };
    if (c.viaMenu) {
      // The card's menu opens first, as a menu entry that opens a form does.
      QTest::keyClick(card, Qt::Key_Menu);
      QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      QAction* rename = menu->findChild<QAction*>(QStringLiteral("rename"));
      // The list as context ends the connection with the screen; the lambda captures locals by
      // reference that live until the end of this case.
      QObject::connect(rename, &QAction::triggered, list, openSheet);
      // Chosen with the keys: the menu closes, then runs the entry.
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
      // The test platform leaves the window inactive once the menu is gone:
      // activating it again gives the focus to the sheet, as a desktop does.
      QCoreApplication::processEvents();
      QApplication::setActiveWindow(nullptr);
      QApplication::setActiveWindow(list);
    } else {
      openSheet();
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->isVisible());
    // The sheet must take the focus, or the typed name would not reach the field.
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, renamed);
    QTest::keyClick(field, c.save ? Qt::Key_Return : Qt::Key_Escape);
    QTest::qWait(1);
    QCoreApplication::processEvents();
    // Removing part 0 shifts every card up one, so the same part's card is now index 5.
    const int expected = c.removeFirst ? 5 : 6;
    EXPECT_EQ(focusedIndex(), expected);
    EXPECT_EQ(title(QApplication::focusWidget()), c.save ? renamed : partName(static_cast<int>(id) - 1));
  }
}

// At three window sizes, after scrolling to the end, the last card's bottom must lie above the
// floating button's top, both in screen coordinates.
TEST_F(ListScreenTest, TheFloatingButtonNeverCoversTheLastCard) {
  addParts(30);
  for (QSize size : {QSize(420, 360), QSize(700, 900), QSize(1280, 720)}) {
    SCOPED_TRACE(size.width());
    // A fresh screen per size, so the button is added before the first show and layout.
    screen = std::make_unique<PartsList>(*ctx, PartsList::Keys::Own, false);
    QPushButton* fab = addFloatingButton(screen.get(), QStringLiteral("New part"), QStringLiteral("partsList.add"));
    screen->resize(size);
    screen->show();
    QCoreApplication::processEvents();
    QWidget* last = screen->focusItem(screen->itemCount() - 1);
    ASSERT_NE(last, nullptr);
    bar()->setValue(bar()->maximum());
    QCoreApplication::processEvents();
    // Mapped into the screen's coordinates to be compared with the button's geometry.
    const QRect card(last->mapTo(screen.get(), QPoint(0, 0)), last->size());
    EXPECT_LT(card.bottom(), fab->geometry().top()) << "card ends at " << card.bottom() << ", button starts at "
                                                     << fab->geometry().top();
  }
}

// The card's accessible name joins its label texts with ", " in layout order: title, then vendor
// count.
TEST_F(ListScreenTest, EachCardsTextsAreItsAccessibleName) {
  addParts(3);
  PartsList* list = open(PartsList::Keys::None);
  QWidget* card = list->listItem(1);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->accessibleName(), partName(1) + QStringLiteral(", 0 vendors"));
}

}  // namespace
}  // namespace motors
