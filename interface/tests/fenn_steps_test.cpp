/*
 * Tests the step list from its rules to its widgets: which step is current and which ones offer
 * their action, then the wording and colours derived from that, then the rows with their buttons,
 * accessibility tree and explanation popover. The list doesn't tick off a step when its button is
 * clicked; the step's action does the work and hands over a changed copy through setSteps, which
 * gives new rows. Row pointers are therefore to be fetched again after such a change. Popover
 * placement is checked as plain geometry, without a window.
 */
#include "interface/fenn_steps.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "interface/fenn_primary_button.h"
#include "interface/fenn_surface.h"

namespace solvane {
namespace {

// The id doubles as the title, since the order rules tested with these helpers depend on done and
// optional alone.
FennStep required(const std::string& id, bool done) { return {.id = id, .title = id, .done = done}; }
FennStep optional(const std::string& id, bool done) {
  return {.id = id, .title = id, .done = done, .optional = true};
}

TEST(FennStepsTest, CurrentAndActionable) {
  struct Case {
    const char* name;
    std::vector<FennStep> steps;
    std::optional<std::string> current;
    std::vector<bool> actionable;
  };
  // One rule explains the actionable columns: an unfinished step offers its action when no
  // unfinished required step stands before it. The current step is the first unfinished required
  // one; optional steps never become current. In the case with four steps, a is done, so b
  // (optional) and c (required) are both offered, while d has the open c before it and waits; c is
  // current.
  const std::vector<Case> cases{
      {.name = "required done, required open, optional open",
       .steps = {required("a", true), required("b", false), optional("c", false)},
       .current = "b",
       .actionable = {false, true, false}},
      {.name = "optional open, required open: both offer their action",
       .steps = {optional("a", false), required("b", false)},
       .current = "b",
       .actionable = {true, true}},
      {.name = "all done",
       .steps = {required("a", true), optional("b", true), required("c", true)},
       .current = std::nullopt,
       .actionable = {false, false, false}},
      {.name = "a done optional step first",
       .steps = {optional("a", true), required("b", false)},
       .current = "b",
       .actionable = {false, true}},
      {.name = "only the first unfinished required step; later ones wait",
       .steps = {required("a", false), optional("b", false), required("c", false)},
       .current = "a",
       .actionable = {true, false, false}},
      {.name = "only optional steps: none is current, all are offered",
       .steps = {optional("a", false), optional("b", false)},
       .current = std::nullopt,
       .actionable = {true, true}},
      {.name = "an optional step becomes available once nothing required before it is open",
       .steps = {required("a", true), optional("b", false), required("c", false), optional("d", false)},
       .current = "c",
       .actionable = {false, true, true, false}},
      {.name = "empty", .steps = {}, .current = std::nullopt, .actionable = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fennCurrentStep(c.steps), c.current);
    std::vector<bool> actionable;
    for (std::size_t p = 0; p < c.steps.size(); ++p) actionable.push_back(fennStepActionable(c.steps, p));
    EXPECT_EQ(actionable, c.actionable);
    // The position equal to size() is one past the end and has to answer false instead of reading
    // there; with the empty list that is position 0.
    EXPECT_FALSE(fennStepActionable(c.steps, c.steps.size()));  // outside the list: nothing
    // Builds the widget from the same steps, so its current() can't drift from the free function;
    // the empty list has to construct as well.
    FennSteps list(c.steps);
    EXPECT_EQ(list.current(), c.current);
  }
}

TEST(FennStepsTest, Texts) {
  const FennStep open{.id = "connect", .title = "Connect", .optional = true};
  const FennStep finished{.id = "install", .title = "Install", .done = true, .optional = true};
  const FennStep plain{.id = "allow", .title = "Allow", .done = false};
  struct Case {
    const char* name;
    FennStep step;
    int index;
    bool vietnamese;
    std::string title;
    std::string label;
  };
  const std::vector<Case> cases{
      {.name = "optional and open",
       .step = open,
       .index = 2,
       .vietnamese = false,
       .title = "Connect · optional",
       .label = "Step 2: Connect"},
      {.name = "optional and done: no suffix",
       .step = finished,
       .index = 1,
       .vietnamese = false,
       .title = "Install",
       .label = "Step 1: Install — done"},
      {.name = "required",
       .step = plain,
       .index = 3,
       .vietnamese = false,
       .title = "Allow",
       .label = "Step 3: Allow"},
      {.name = "Vietnamese, optional",
       .step = open,
       .index = 2,
       .vietnamese = true,
       .title = "Connect · tuỳ chọn",
       .label = "Bước 2: Connect"},
      {.name = "Vietnamese, done",
       .step = finished,
       .index = 10,
       .vietnamese = true,
       .title = "Install",
       .label = "Bước 10: Install — đã xong"},
  };
  // The index passed in is the number people read, counted from 1. The "optional" suffix belongs
  // to the visible title of an open step only: the label leaves it out, and once done the title
  // drops it too while the label gains the done word.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fennStepTitle(c.step, c.vietnamese), c.title);
    EXPECT_EQ(fennStepLabel(c.index, c.step, c.vietnamese), c.label);
  }
  EXPECT_EQ(fennStepWhyWord(false), "Why?");
  EXPECT_EQ(fennStepWhyWord(true), "Vì sao?");
  EXPECT_EQ(fennStepDoneWord(false), "Done");
  EXPECT_EQ(fennStepDoneWord(true), "Xong");
}

TEST(FennStepsTest, RowLooks) {
  for (const FennResolved& theme :
       {FennResolved{.brand = FennBrands::orvent()},
        FennResolved{.brand = FennBrands::orvent(), .dark = true, .highContrast = true}}) {
    SCOPED_TRACE(theme.dark ? "dark, high contrast" : "light");
    struct Case {
      const char* name;
      bool done;
      bool isCurrent;
      bool check;
      double badgeAlpha;  // of the secondary colour, for an unfinished badge
      QColor number;
      bool semibold;
      QColor title;
      FennStepAction action;
    };
    // Built inside the theme loop because the expected colours come from the theme. The three rows
    // cover done, current and neither; a required step that is neither done nor current gets a
    // disabled button.
    const std::vector<Case> cases{
        {.name = "done",
         .done = true,
         .isCurrent = false,
         .check = true,
         .badgeAlpha = 0.12,
         .number = theme.secondary(),
         .semibold = false,
         .title = theme.primary(),
         .action = FennStepAction::done},
        {.name = "current",
         .done = false,
         .isCurrent = true,
         .check = false,
         .badgeAlpha = 0.25,
         .number = theme.primary(),
         .semibold = true,
         .title = theme.primary(),
         .action = FennStepAction::primary},
        {.name = "waiting",
         .done = false,
         .isCurrent = false,
         .check = false,
         .badgeAlpha = 0.12,
         .number = theme.secondary(),
         .semibold = false,
         .title = theme.secondary(),
         .action = FennStepAction::disabled},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const FennStepRowLook look =
          fennStepRowLook(theme, {.id = "x", .title = "X", .done = c.done}, c.isCurrent);
      EXPECT_EQ(look.check, c.check);
      EXPECT_EQ(look.badgeFill.has_value(), c.done);
      // EXPECT lets the test go on after a failure, so the optional is tested before it is
      // dereferenced.
      if (look.badgeFill) {
        EXPECT_EQ(*look.badgeFill, theme.fill());
      }
      // The expected alpha is a share of the secondary colour's own alpha, not an absolute one:
      // 0.25 for the current row, 0.12 otherwise. The tolerance absorbs the rounding of stored
      // colour channels.
      EXPECT_NEAR(look.badge.alphaF(), theme.secondary().alphaF() * c.badgeAlpha, 0.01);
      EXPECT_EQ(look.number, c.number);
      EXPECT_EQ(look.titleSemibold, c.semibold);
      EXPECT_EQ(look.title, c.title);
      EXPECT_EQ(look.tint, fennColor(theme.palette().tint));
      EXPECT_EQ(look.action, c.action);
    }
  }
}

TEST(FennStepsTest, RowsOfferTheirPartsAndActions) {
  int installs = 0, connects = 0, tunes = 0;
  // One step for each row state: install is done, connect is the first open required step and so
  // current, and tune is required but has to wait for connect. The counters show which actions
  // really ran.
  FennSteps list({
      {.id = "install",
       .title = "Install the tool",
       .done = true,
       .actionTitle = "Install",
       .action = [&] { ++installs; }},
      {.id = "connect",
       .title = "Connect your AI app",
       .actionTitle = "Connect",
       .why = "So your agent can keep the computer awake.",
       .action = [&] { ++connects; }},
      {.id = "tune", .title = "Pick a battery floor", .actionTitle = "Choose", .action = [&] { ++tunes; }},
  });
  ASSERT_EQ(list.steps().size(), 3u);
  for (std::size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NE(dynamic_cast<FennSurface*>(list.row(p)->parentWidget()), nullptr);  // each row on a surface
    EXPECT_EQ(list.row(p)->index(), static_cast<int>(p) + 1);
  }

  FennStepRow* done = list.row(0);
  ASSERT_NE(done->doneLabel(), nullptr);
  EXPECT_EQ(done->doneLabel()->text(), "Done");
  // A finished row shows the done word in place of its button, even though the step still carries
  // an actionTitle and an action.
  EXPECT_EQ(done->actionButton(), nullptr);
  EXPECT_EQ(done->whyLink(), nullptr);

  FennStepRow* current = list.row(1);
  ASSERT_NE(current->actionButton(), nullptr);
  EXPECT_TRUE(current->isCurrent());
  EXPECT_TRUE(current->actionButton()->isEnabled());
  // The style's type tells the emphasised button from an ordinary one: the current row has it, the
  // waiting row below must not.
  EXPECT_NE(dynamic_cast<FennPrimaryButtonStyle*>(current->actionButton()->style()), nullptr);
  EXPECT_EQ(current->title()->font().weight(), QFont::DemiBold);
  ASSERT_NE(current->whyLink(), nullptr);
  EXPECT_EQ(current->whyLink()->text(), "Why?");
  current->actionButton()->click();
  EXPECT_EQ(connects, 1);

  FennStepRow* waiting = list.row(2);
  ASSERT_NE(waiting->actionButton(), nullptr);
  EXPECT_FALSE(waiting->actionButton()->isEnabled());
  EXPECT_EQ(dynamic_cast<FennPrimaryButtonStyle*>(waiting->actionButton()->style()), nullptr);
  // click() does nothing on a disabled button, so tunes stays 0. It also shows that running the
  // connect action didn't by itself finish that step and release this one.
  waiting->actionButton()->click();
  EXPECT_EQ(tunes, 0);
  EXPECT_EQ(installs, 0);

  // Screen readers: one group per row named "Step n: title", holding its parts but not the badge.
  struct Case {
    std::size_t position;
    QString name;
    int children;  // title, link when there is one, the done word or the button
  };
  // The second row has three children because its step has a why text and so a link; the other two
  // have none and keep the title plus the done word or button.
  for (const Case& c : std::vector<Case>{{0, "Step 1: Install the tool — done", 2},
                                         {1, "Step 2: Connect your AI app", 3},
                                         {2, "Step 3: Pick a battery floor", 2}}) {
    SCOPED_TRACE(c.position);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list.row(c.position));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Grouping);
    EXPECT_EQ(element->text(QAccessible::Name), c.name);
    ASSERT_EQ(element->childCount(), c.children);
    for (int i = 0; i < element->childCount(); ++i) {
      EXPECT_NE(element->child(i)->object(), list.row(c.position)->badge());
      // child() and indexOfChild() must be inverse to each other, since assistive technology moves
      // through the tree in both directions; leaving the badge out of just one of them would shift
      // the positions.
      EXPECT_EQ(element->indexOfChild(element->child(i)), i);
    }
  }
}

TEST(FennStepsTest, WhyLinkOpensAndClosesItsPopover) {
  QWidget window;
  auto* list = new FennSteps(
      {{.id = "a", .title = "Connect", .actionTitle = "Connect", .why = "Because the agent needs it."}},
      &window);
  // The window has no layout, so the list gets its size by hand, before the link is used as the
  // popover's anchor.
  window.resize(420, 80);
  list->resize(420, 80);
  window.show();
  FennStepRow* row = list->row(0);
  EXPECT_FALSE(row->showWhy());
  // The popover doesn't exist until the link is first clicked, so callers have to expect null
  // here.
  EXPECT_EQ(row->whyPopover(), nullptr);

  row->whyLink()->click();
  EXPECT_TRUE(row->showWhy());
  ASSERT_NE(row->whyPopover(), nullptr);
  EXPECT_TRUE(row->whyPopover()->isVisible());
  EXPECT_EQ(row->whyPopover()->label()->text(), "Because the agent needs it.");
  EXPECT_EQ(row->whyPopover()->width(), FennWhyPopover::fixedWidth);

  row->whyLink()->click();
  EXPECT_FALSE(row->showWhy());
  // The popover is read again after closing, so closing may hide it but must not leave
  // whyPopover() null or dangling.
  EXPECT_FALSE(row->whyPopover()->isVisible());

  // Closed from outside (a click elsewhere, Escape): the next click opens it again.
  row->whyLink()->click();
  ASSERT_TRUE(row->whyPopover()->isVisible());
  row->whyPopover()->close();
  // The row has to notice a close it didn't start. If showWhy() stayed true, the next click would
  // count as closing and the popover would not come back until a click later.
  EXPECT_FALSE(row->showWhy());
  row->whyLink()->click();
  EXPECT_TRUE(row->showWhy());
  EXPECT_TRUE(row->whyPopover()->isVisible());
  row->whyPopover()->close();
}

TEST(FennStepsTest, AnActionMayReplaceTheList) {
  // The action captures this pointer by reference, so it can be written before the list exists; it
  // must be set before the click below.
  FennSteps* list = nullptr;
  std::vector<FennStep> steps{{.id = "a", .title = "First", .actionTitle = "Do"},
                              {.id = "b", .title = "Second", .actionTitle = "Do"}};
  // This runs inside the click of a button whose row setSteps is about to replace. Deleting that
  // row at once would destroy the button while its click is still being handled, so the old
  // widgets have to live until control is back in the event loop.
  steps[0].action = [&] {
    std::vector<FennStep> next = list->steps();
    next[0].done = true;
    list->setSteps(next);
  };
  FennSteps owner(steps);
  list = &owner;
  owner.row(0)->actionButton()->click();
  // Deferred deletions wait for the event loop, which this test doesn't run, so they are carried
  // out here. The checks below then see the list without its old rows, and fetch the rows anew.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(owner.current(), "b");
  EXPECT_NE(owner.row(0)->doneLabel(), nullptr);
  EXPECT_TRUE(owner.row(1)->actionButton()->isEnabled());
}

TEST(FennStepsTest, PopoverPlacement) {
  const QRect screen(0, 0, 1000, 800);
  const QSize body(300, 60);
  struct Case {
    const char* name;
    QRect anchor;
    QRect frame;
    bool above;
    int arrowX;
  };
  // The frame is the 60 px body plus 8 px for the arrow, with a 2 px gap to the link: above, 400 -
  // 68 - 2 = 330; below, 30 + 20 + 2 = 52. QRect::center() of x 480 and width 40 is 499, so the
  // left edge is 499 - 150 = 349.
  const std::vector<Case> cases{
      {.name = "room above: centred over the link",
       .anchor = QRect(480, 400, 40, 20),
       .frame = QRect(349, 330, 300, 68),
       .above = true,
       .arrowX = 150},
      {.name = "no room above: below, arrow on top",
       .anchor = QRect(480, 30, 40, 20),
       .frame = QRect(349, 52, 300, 68),
       .above = false,
       .arrowX = 150},
      {.name = "near the right edge: kept on screen, arrow still at the link",
       .anchor = QRect(940, 400, 40, 20),
       .frame = QRect(700, 330, 300, 68),
       .above = true,
       .arrowX = 259},
      {.name = "at the very left: the arrow stays off the rounded corner",
       .anchor = QRect(0, 400, 6, 20),
       .frame = QRect(0, 330, 300, 68),
       .above = true,
       .arrowX = 16},
  };
  // arrowX counts from the frame's left edge. Near the right edge the link's centre is 959; the
  // frame would start at 809 but is held at 1000 - 300 = 700, so the arrow moves to 259. At the
  // far left the centre is 2 and the frame stops at 0; an arrow at 2 would sit on the corner, so
  // it is raised to 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FennPopoverPlacement placement = fennPopoverPlacement(c.anchor, body, screen);
    EXPECT_EQ(placement.frame, c.frame);
    EXPECT_EQ(placement.above, c.above);
    EXPECT_EQ(placement.arrowX, c.arrowX);
  }
}

}  // namespace
}  // namespace solvane
