// Layout scripts against a root panel of the test host: statements that
// create, move and configure controls, and the value forms they read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "skin/controls/qor_button.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/list/qor_list_ctrl.h"
#include "skin/list/tests/view_harness.h"
#include "skin/script/layout_script.h"
#include "skin/script/script_values_internal.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::QorControl;
using qor_skin::QorPanel;
namespace script = qor_skin::script;

// Each Run starts a new script on the same tree, so controls made by one Run are still there for
// the next. Get searches the nested panels too, not just the root.
class LayoutScriptTest : public skin_test::ViewHarness {
 protected:
  LayoutScriptTest() : ViewHarness(400, 300) {}
  void Run(const char* text) { qor_skin::RunLayoutScript(top_.get(), text); }
  QorControl* Get(const char* name) { return top_->Find(name, nullptr); }
};

TEST_F(LayoutScriptTest, ACallCreatesANamedControlDockedInTheRoot) {
  // The style words combine to 7. Docking left keeps the width of 80 but stretches the painted
  // height to the root's 300, while ControlRect still holds the size as written.
  Run("b = QorButton(7, 80&20, left, Visible|Enabled|Border)");
  QorControl* b = Get("b");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsObject("QorButton"));
  EXPECT_EQ(b->GetParent(), top_.get());
  EXPECT_EQ(b->ID(), 7u);
  EXPECT_EQ(b->GetStyle(), 7u);
  EXPECT_EQ(b->Dock, DockStyles::Left);
  EXPECT_EQ(b->ControlRect.Get(), mfc::CRect(0, 0, 80, 20));
  EXPECT_EQ(b->PaintRect.Get(), mfc::CRect(0, 0, 80, 300));

  // The first line gives only an id, so the rectangle, dock and style come from the defaults.
  // Nowhere is no known class and its left side has no dot, so that line ends without effect.
  Run("c = QorButton(9)\nQorButton(1, 5)\nd = Nowhere(1, 2)\nFoo(3)");
  QorControl* c = Get("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ControlRect.Get(), mfc::CRect(0, 0, 100, 100));
  EXPECT_EQ(c->Dock, DockStyles::None);
  // The default style is 3, the bits an unknown style word also brings.
  EXPECT_EQ(c->GetStyle(), 3u);
  // "QorButton(1, 5)" has no "=": it names a control to move, and there is none.
  EXPECT_EQ(top_->ControlCount, 2);
  EXPECT_EQ(Get("d"), nullptr);
}

TEST_F(LayoutScriptTest, AMoveTakesTheControlOutOfItsPanelAndLaysOutBoth) {
  // The carriage returns are trimmed along with the blanks. Since b leaves the root, p can fill
  // all of it, and b is then docked again inside p.
  Run("b = QorButton(7, 80&20, left)\r\n"
      "p = QorPanel(1, 0, fill)\r\n"
      "p << b\r\n"
      "p << e = QorButton(2, 30, top)");  // no line feed at the end
  QorControl* b = Get("b");
  auto* p = static_cast<QorPanel*>(Get("p"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b->GetParent(), p);
  EXPECT_EQ(top_->ControlCount, 1);
  EXPECT_EQ(p->PaintRect.Get(), mfc::CRect(0, 0, 400, 300));
  EXPECT_EQ(b->PaintRect.Get(), mfc::CRect(0, 0, 80, 300));
  EXPECT_EQ(Get("e")->GetParent(), p);
  // The button b already took the left 80 units, so e gets the rest of the width and its own
  // height of 30.
  EXPECT_EQ(Get("e")->PaintRect.Get(), mfc::CRect(80, 0, 400, 30));  // docked after b

  // Never into itself or into its own tree; an unknown parent is the root.
  Run("p << p\nq = QorPanel(2, 50, left)\np << q\nq << p\nthis << q\nnowhere << b");
  // "p << p" is refused as the same control. "p << q" succeeds, which makes "q << p" a move into
  // p's own tree, also refused; "this << q" then brings q back.
  EXPECT_EQ(p->GetParent(), top_.get());
  EXPECT_EQ(Get("q")->GetParent(), top_.get());
  EXPECT_EQ(b->GetParent(), top_.get());
}

// A chain of panels each inside the one before, "name0" in the root.
std::string Chain(const char* name, int levels, const char* last = "QorPanel(1)") {
  std::string s;
  for (int i = 0; i < levels; ++i) {
    // Each statement after the first names the control before it as its parent: Chain("a", 2)
    // gives "a0 = QorPanel(1)" and "a0 << a1 = QorPanel(1)", each ended by a line feed so that
    // chains and further statements can be joined.
    if (i) s += name + std::to_string(i - 1) + " << ";
    s += name + std::to_string(i) + " = " + (i + 1 == levels ? last : "QorPanel(1)") + "\n";
  }
  return s;
}

// Counts the steps up to the top panel: the root has depth 0 and a control directly in it 1, so
// number i of a chain started in the root lies at i + 1.
int Depth(const QorControl* c) {
  int depth = 0;
  for (; c->GetParent(); c = c->GetParent()) ++depth;
  return depth;
}

// A page's script that nests without end must not hold the UI thread for
// each level it adds: the statement that passes the limit ends the script.
TEST_F(LayoutScriptTest, NestingEndsTheScriptPastTheDepthLimit) {
  const int limit = qor_skin::kMaxLayoutDepth;
  // The last of the 64 controls goes into a panel at depth 63 and takes one level itself: 63 + 1
  // equals the limit and is still accepted.
  Run(Chain("edge", limit, "QorButton(1)").c_str());
  ASSERT_NE(Get(("edge" + std::to_string(limit - 1)).c_str()), nullptr);
  EXPECT_EQ(Depth(Get(("edge" + std::to_string(limit - 1)).c_str())), limit);

  // The control deep63 lies at depth 64, so placing deep64 would need 64 + 1 = 65 levels. That
  // statement is refused and nothing after it runs, neither the remaining links nor the last line.
  Run((Chain("deep", 20000) + "after = QorButton(2)").c_str());
  QorControl* deepest = Get(("deep" + std::to_string(limit - 1)).c_str());
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(Depth(deepest), limit);
  EXPECT_EQ(Get(("deep" + std::to_string(limit)).c_str()), nullptr);
  EXPECT_EQ(Get("after"), nullptr);  // the script stopped there

  // A move counts the levels the moved panel brings with it.
  Run((Chain("a", 10) + Chain("b", limit - 9) + "a9 << b0\nc = QorButton(3)").c_str());
  // Here a9 lies at depth 10 and b0 heads a chain of 55 levels, 65 together. The check comes
  // before b0 is taken out of its panel, so a refused move leaves it in the root.
  EXPECT_EQ(Get("b0")->GetParent(), top_.get());
  EXPECT_EQ(Get("c"), nullptr);
  // One level less fits: m8 lies at depth 9, and 9 + 55 = 64. The end of the moved chain, b54,
  // then lies exactly at the limit, and the script goes on to create d.
  Run((Chain("m", 9) + "m8 << b0\nd = QorButton(4)").c_str());
  EXPECT_EQ(Get("b0")->GetParent(), Get("m8"));
  EXPECT_EQ(Depth(Get(("b" + std::to_string(limit - 10)).c_str())), limit);
  EXPECT_NE(Get("d"), nullptr);
}

// Returns a std::string of its own, so the result does not depend on the local CString.
std::string TextOf(QorControl* c) {
  const mfc::CString text = c->Text;
  return text.GetString();
}

// Within one script the names find what the panel's search finds as the tree
// changes: a control in the root comes before one in a child panel, and a
// moved one is found where it went.
TEST_F(LayoutScriptTest, NamesFollowTheTreeAsTheScriptChangesIt) {
  // The two controls named x differ in their ids, 2 and 3. The second is created in the root and
  // hides the first, as a panel's own children are searched before those of its child panels. Once
  // it has moved into q, which lies inside p, the x directly in p comes first again.
  Run("p = QorPanel(1, 0, fill)\n"
      "p << x = QorButton(2)\n"
      "x.Text = in p\n"
      "x = QorButton(3)\n"
      "x.Text = in the root\n"
      "q = QorPanel(4, 50, left)\n"
      "q << y = QorButton(5)\n"
      "y.Text = in q\n"
      "p << q\n"
      "q << x\n"  // the root's x
      "x.Text = p's x again\n"
      "q << z = QorButton(6)\n"
      "z.Text = z");
  auto* p = static_cast<QorPanel*>(Get("p"));
  auto* q = static_cast<QorPanel*>(Get("q"));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetParent(), p);
  // The lookup goes by id because the name x is shared and would find only one of the two.
  QorControl* px = p->Find(2u, nullptr);
  QorControl* qx = p->Find(3u, nullptr);
  ASSERT_NE(px, nullptr);
  ASSERT_NE(qx, nullptr);
  EXPECT_EQ(px->GetParent(), p);
  EXPECT_EQ(qx->GetParent(), q);
  // The last text went to the control with id 2, which shows that the name was searched again
  // after the move; an old index entry would have changed the other one.
  EXPECT_EQ(TextOf(px), "p's x again");
  EXPECT_EQ(TextOf(qx), "in the root");
  // The panel q was moved with y inside it, and y must still be found by name.
  EXPECT_EQ(TextOf(Get("y")), "in q");
  EXPECT_EQ(Get("z")->GetParent(), q);
}

TEST_F(LayoutScriptTest, PropertiesOfAListAndStatementsWithoutBlanks) {
  // Blanks around the dot and the equals sign are optional, and names match in either case, so
  // "L." reaches l. The unknown property and the unknown object are passed over. In the GetData
  // line the doubled brace decodes to a single one, giving QUOTE {obj}.
  Run("l=QorListCtrl(3,300&200,fill)\n"
      "l.RowHeight=0x20\n"
      " l . DrawMode = ROW \n"
      "L.AutoTouchBottom = false\n"
      "l.Nothing = 1\n"
      "nobody.RowHeight = 9\n"
      "t = GetData(QUOTE {{obj})");
  auto* list = static_cast<qor_skin::QorListCtrl*>(Get("l"));
  ASSERT_NE(list, nullptr);
  // The value 0x20 is read as hexadecimal, hence 32.
  EXPECT_EQ(list->RowHeight, 32);
  EXPECT_EQ(list->DrawMode, 1);
  EXPECT_FALSE(list->AutoTouchBottom);
  EXPECT_TRUE(list->ParseProperty("drawmode", "cells"));
  EXPECT_EQ(list->DrawMode, 0);
  // A leading zero means octal, so "010" is 8 and not 10.
  EXPECT_TRUE(list->ParseProperty("RowHeight", "010"));
  EXPECT_EQ(list->RowHeight, 8);
}

TEST_F(LayoutScriptTest, StatementsSetPropertiesOfAnyControlAndOfTheRoot) {
  // The right side style.GetColor(PLUG_FRAME) has the form of a call, but names no class the
  // factory knows, so the statement goes on to be read as a property.
  Run("b = QorButton(7, 80&20, left)\n"
      "b.Text = x{13}{10}y\n"
      "b.BackColor = 255&0&0\n"
      "b.BorderColor = style.GetColor(PLUG_FRAME)\n"
      "b.Size = 50\n"
      "this.BackColor = 1&2&3\n"
      "h = QorHeadCtrl(2, 20, top)\n"
      "h.UsePixelWidth = false\n"
      "h.Vertical = 1\n"
      "h.MouseAdjustWidth = FALSE\n"
      "h.TextColor = 0x10\n"
      "b.Bogus = 1");
  QorControl* b = Get("b");
  EXPECT_EQ(std::string(b->Text.GetString()), "x\r\ny");
  EXPECT_EQ(b->BackColor, 0x0000FFu);
  // BorderColor is written once and read back through BorderColorLT, so the write has to reach the
  // separate edge colours.
  EXPECT_EQ(b->BorderColorLT, 0x808080u);
  EXPECT_EQ(b->ControlRect.Get(), mfc::CRect(0, 0, 50, 50));
  // The object name "this" stands for the root; its three numbers 1, 2 and 3 fill the bytes from
  // the lowest up.
  EXPECT_EQ(top_->BackColor, 0x030201u);
  auto* h = static_cast<qor_skin::QorHeadCtrl*>(Get("h"));
  EXPECT_FALSE(h->UsePixelWidth);
  EXPECT_TRUE(h->Vertical);
  EXPECT_FALSE(h->MouseAdjustWidth);
  EXPECT_EQ(h->TextColor, 0x10u);
  // Called directly, an unknown name is reported as false; in the script above, b.Bogus passed
  // without any sign.
  EXPECT_FALSE(h->ParseProperty("Bogus", "1"));
  EXPECT_TRUE(top_->ParseProperty("visible", "true"));
  // ParseScript on a panel runs the text with that panel as the root.
  top_->ParseScript("c = QorButton(1)");
  EXPECT_NE(Get("c"), nullptr);
}

TEST_F(LayoutScriptTest, ControlPropertiesReadEveryValueForm) {
  // This button belongs to no panel, so the properties are tested without a script or a tree
  // around them.
  qor_skin::QorButton b;
  auto set = [&b](const char* name, const char* value) {
    return qor_skin::ParseControlProperty(&b, name, value);
  };
  EXPECT_TRUE(set("BackColor", "255&0&0"));
  EXPECT_EQ(b.BackColor, 0x0000FFu);
  EXPECT_TRUE(set("textcolor", "style.GetColor( PLUG_FRAME )"));
  EXPECT_EQ(b.TextColor, 0x808080u);
  // The word "red" holds no digit and is no style call, so the colour is the fallback,
  // PLUG_BGCOLOR, which is 0x202020 in the test's style.
  EXPECT_TRUE(set("BorderColor", "red"));
  EXPECT_EQ(b.BorderColorLT, 0x202020u);
  EXPECT_EQ(b.BorderColorRB, 0x202020u);
  EXPECT_TRUE(set("Size", "50"));
  EXPECT_EQ(b.ControlRect.Get().Width(), 50);
  EXPECT_EQ(b.ControlRect.Get().Height(), 50);
  // The result is still true: Size is a known name, even though the value changes nothing.
  EXPECT_TRUE(set("Size", "none"));  // no number: unchanged
  EXPECT_EQ(b.ControlRect.Get().Width(), 50);
  EXPECT_TRUE(set("Location", "3&4"));
  EXPECT_EQ(b.ControlRect.Get().TopLeft(), mfc::CPoint(3, 4));
  EXPECT_TRUE(set("Text", "x{13}{10}y"));
  EXPECT_EQ(std::string(b.Text.GetString()), "x\r\ny");
  EXPECT_TRUE(set("TextAlign", "RIGHT"));
  EXPECT_EQ(b.TextAlign, 2);
  EXPECT_TRUE(set("Font", "style.GetFont(STD)"));
  EXPECT_EQ(b.Font, qor_skin::QorStyleMgr::GetInstance()->GetFont("STD"));
  EXPECT_TRUE(set("Visible", "0"));
  EXPECT_FALSE(b.Visible);
  // False is kept for names that are not in the list.
  EXPECT_FALSE(set("Colour", "1"));
}

TEST(LayoutScriptValues, TextsNumbersAndWords) {
  // clang-format off
  const struct { const char* in; const char* out; } texts[] = {
      {"x{13}{10}y", "x\r\ny"}, {"{{", "{"}, {"{{13}", "{13}"}, {"{ 0x41 }", "A"}, {"{012}", "\n"},
      {"{abc}", "{abc}"}, {"a{b", "a{b"}, {"{}", "{}"},
      {"\x81{13}", "\x81{13}"},  // "{" as the trail byte of a character
  };
  // clang-format on
  for (const auto& t : texts) EXPECT_EQ(script::DecodeText(t.in), t.out) << t.in;

  EXPECT_EQ(script::ParseRect("5"), mfc::CRect(0, 0, 5, 5));
  EXPECT_EQ(script::ParseRect("80 & 0x14"), mfc::CRect(0, 0, 80, 20));
  EXPECT_EQ(script::ParseRect("1&2&3&4"), mfc::CRect(1, 2, 3, 4));
  // Three numbers match none of the accepted counts of 1, 2 and 4, so the default rectangle is
  // used.
  EXPECT_EQ(script::ParseRect("1&2&3"), mfc::CRect(0, 0, 100, 100));
  EXPECT_EQ(script::ParseRect("99999999999&1"), mfc::CRect(0, 0, 1000000, 1));

  // In the first two cases an unknown or empty piece adds the default 3: "border|" is 4 with 3,
  // which makes 7. "Horizontal" has no such piece and stays at 8.
  EXPECT_EQ(script::ParseStyleWords("Visible | Bogus"), 3u);
  EXPECT_EQ(script::ParseStyleWords("border|"), 7u);
  EXPECT_EQ(script::ParseStyleWords("Horizontal"), 8u);
  EXPECT_EQ(script::ParseStyleWords("Default"), 3u);
  EXPECT_EQ(script::ParseDock(" LEFT "), DockStyles::Left);
  EXPECT_EQ(script::ParseDock("Fill"), DockStyles::Fill);
  EXPECT_EQ(script::ParseDock("middle"), DockStyles::None);
  EXPECT_TRUE(script::ParseBool("TRUE"));
  EXPECT_FALSE(script::ParseBool("False"));
  // Any number but zero is true; "yes" is neither a known word nor a number and reads as 0.
  EXPECT_TRUE(script::ParseBool("2"));
  EXPECT_FALSE(script::ParseBool("yes"));

  // The outer blanks go, the last ")" closes the call, and "(b)" keeps its own parentheses as the
  // second argument.
  const script::Call call = script::ParseCall(" Name ( a , (b) ,c) ");
  EXPECT_EQ(call.name, "Name");
  EXPECT_EQ(call.args, (std::vector<std::string>{"a", "(b)", "c"}));
  EXPECT_TRUE(script::ParseCall("Name()").args.empty());
  EXPECT_EQ(script::ParseCall("Name").name, "");
  // Both parentheses are present, but the last ")" comes before the first "(", so the text is no
  // call.
  EXPECT_EQ(script::ParseCall("a)b(").name, "");
}

}  // namespace
