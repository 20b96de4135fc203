// Changed windows are marked by the core and delivered to the Ui once per
// flush; reading a window model never adds a control to it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/session/session.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

// Records the deliveries and runs a reaction to each, as a view's copy may
// (mark a window again, open a box that flushes).
class ReactingUi : public test::FakeUi {
 public:
  void changed(const std::string& window) override {
    FakeUi::changed(window);
    if (react) react(window);
  }
  std::function<void(const std::string&)> react;
};

using Names = std::vector<std::string>;

TEST(ChangeFlush, MarksWaitForTheFlushAndArriveOnceEachInTheirOrder) {
  ReactingUi ui;
  Session s(&ui);
  s.notify("Form1");
  s.notify("Dialog1");
  s.notify("Form1");
  s.notify("Dialog");
  EXPECT_TRUE(ui.changes.empty());
  EXPECT_EQ(s.changedWindows, (Names{"Form1", "Dialog1", "Dialog"}));
  s.flushChanges();
  EXPECT_EQ(ui.changes, (Names{"Form1", "Dialog1", "Dialog"}));
  EXPECT_TRUE(s.changedWindows.empty());
  s.flushChanges();  // nothing marked: nothing delivered
  EXPECT_EQ(ui.changes.size(), 3u);
}

TEST(ChangeFlush, WhatACopyMarksIsDeliveredByTheSameFlush) {
  ReactingUi ui;
  Session s(&ui);
  // Copying the chooser shows it, which activates it and changes its label.
  ui.react = [&s](const std::string& w) {
    if (w == "Dialog" && !s.dialog.visible) {
      s.dialog.visible = true;
      s.notify("Dialog");
      s.notify("Form1");
    }
  };
  s.notify("Dialog");
  s.flushChanges();
  EXPECT_EQ(ui.changes, (Names{"Dialog", "Dialog", "Form1"}));
  EXPECT_TRUE(s.changedWindows.empty());
}

TEST(ChangeFlush, AFlushInsideAFlushLeavesTheDeliveryToTheOuterOne) {
  ReactingUi ui;
  Session s(&ui);
  int inner = 0;
  ui.react = [&](const std::string& w) {
    if (w != "Form1") return;
    // A box opened by the copy flushes first; the mark it finds is the
    // outer flush's to deliver, once.
    s.notify("Dialog1");
    EXPECT_TRUE(s.flushingChanges());
    s.flushChanges();
    ++inner;
  };
  s.notify("Form1");
  s.flushChanges();
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(ui.changes, (Names{"Form1", "Dialog1"}));
  EXPECT_FALSE(s.flushingChanges());
}

TEST(ChangeFlush, AViewThatMarksItselfAtEveryCopyStopsAndKeepsItsMark) {
  ReactingUi ui;
  Session s(&ui);
  ui.react = [&s](const std::string& w) { s.notify(w); };
  s.notify("Form1");
  s.flushChanges();
  ASSERT_GT(ui.changes.size(), 1u);
  EXPECT_LT(ui.changes.size(), 10u);
  // The mark left waits for the next event's flush.
  EXPECT_EQ(s.changedWindows, Names{"Form1"});
  EXPECT_FALSE(s.flushingChanges());
}

TEST(ChangeFlush, AThrowingCopyDoesNotLeaveTheFlushBlocked) {
  ReactingUi ui;
  Session s(&ui);
  ui.react = [](const std::string&) { throw std::runtime_error("copy failed"); };
  s.notify("Form1");
  EXPECT_THROW(s.flushChanges(), std::runtime_error);
  EXPECT_FALSE(s.flushingChanges());
  ui.react = nullptr;
  s.notify("Dialog");
  s.flushChanges();
  EXPECT_EQ(ui.changes.back(), "Dialog");
}

TEST(FormModelRead, ReadingAnAbsentControlAddsNothing) {
  Session s;
  const std::size_t before = s.form1.controls.size();
  ASSERT_NE(s.form1.find("Text1"), nullptr);
  EXPECT_EQ(s.form1.find("nincsilyen"), nullptr);
  const ControlState& absent = s.form1.get("nincsilyen");
  EXPECT_EQ(absent.caption, "");
  EXPECT_TRUE(absent.visible);
  EXPECT_TRUE(absent.enabled);
  EXPECT_EQ(s.form1.controls.size(), before);
  // A present control reads as it stands.
  s.form1["Text1"].caption = "/adat/";
  EXPECT_EQ(s.form1.get("Text1").caption, "/adat/");
  EXPECT_EQ(&s.form1.get("Text1"), s.form1.find("Text1"));
  EXPECT_EQ(s.form1.controls.size(), before);
}

}  // namespace
}  // namespace spk
