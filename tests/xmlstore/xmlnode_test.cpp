#include "xmlstore/xmlnode.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>

namespace vdp {
namespace {

// Builds "root" with children a="1", b (with child c="3"), a="2".
std::unique_ptr<TXMLNode> SmallTree() {
    auto root = std::make_unique<TXMLNode>("root");
    root->AddNewNode("a", "1");
    root->AddNewNode("b")->AddNewNode("c", "3");
    root->AddNewNode("a", "2");
    return root;
}

TEST(XMLNode, CreateUsesDefaultNameForEmptyName) {
    TXMLNode unnamed;
    EXPECT_EQ(unnamed.Name(), "item");
    TXMLNode named("songs");
    EXPECT_EQ(named.Name(), "songs");
    EXPECT_EQ(named.Level(), 0);
    EXPECT_EQ(named.Parent(), nullptr);
}

// Any negative index means the last child; it does not count back from the end. With three
// children, -1 and -5 both give index 2. An index past the end, or any index on a childless node,
// gives null.
TEST(XMLNode, GetNodeTakesNegativeAsLast) {
    auto root = SmallTree();
    EXPECT_EQ(root->GetNode(-1), root->GetNode(2));
    EXPECT_EQ(root->GetNode(-5)->Value(), "2");
    EXPECT_EQ(root->GetNode(3), nullptr);
    TXMLNode empty("e");
    EXPECT_EQ(empty.GetNode(-1), nullptr);
    EXPECT_EQ(root->GetNode(1)->GetNode(0)->Level(), 2);
}

TEST(XMLNode, PathLookups) {
    auto root = SmallTree();
    // Added so that a child that exists with no text can be told apart from one that is absent;
    // only the absent one yields the default.
    root->AddNewNode("empty");
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a", "1"},                                       // first child with the name wins
        {"empty", ""},                                    // existing but empty: not the default
        {"missing", "d"}, {"b > c", "3"}, {" b>c ", "3"}, // segments of a multi-segment path are trimmed
        {"b > x", "d"},   {"x > c", "d"}, {" a ", "d"},   // a single segment is not trimmed
        {"A", "d"},                                       // names are case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(root->Val(c.path, "d"), c.expected) << c.path;
    // A blank path names the node it is asked of, and an empty segment after the last separator is
    // ignored, so "b >" stops at b.
    EXPECT_EQ(root->FindNode(""), root.get());
    EXPECT_EQ(root->FindNode("  "), root.get());
    EXPECT_EQ(root->FindNode("b >"), root->GetNode(1));
}

TEST(XMLNode, ValDecodesEntitiesOnlyForDirectChildrenMarkedX) {
    TXMLNode grand("g");
    TXMLNode* a = grand.AddNewNode("r")->AddNewNode("a", "1 &lt; 2");
    a->SetAttribute("e", "x");
    // Here "a" is a direct child of r, so its e="x" mark makes Val turn &lt; into <. The same node
    // reached by the path below returns its stored text untouched.
    EXPECT_EQ(grand.GetNode(0)->Val("a", ""), "1 < 2");
    EXPECT_EQ(grand.Val("r > a", ""), "1 &lt; 2");
}

TEST(XMLNode, TypedValues) {
    TXMLNode n("n");
    // BVal treats only "0" and empty text as false, so the words "no" and "false" count as true.
    // IVal needs the whole text to be a number that fits: "12abc" gives the default 5 rather than
    // 12, and 99999999999 is beyond a 32-bit int, so it gives 5 too. The default of BVal applies
    // to a missing child, not to an empty one.
    for (auto [name, value] : {std::pair{"zero", "0"},
                               {"no", "no"},
                               {"false", "false"},
                               {"empty", ""},
                               {"twelve", "12abc"},
                               {"minus", "-7"},
                               {"big", "99999999999"}})
        n.AddNewNode(name, value);
    EXPECT_FALSE(n.BVal("zero", true));
    EXPECT_TRUE(n.BVal("no", false));
    EXPECT_TRUE(n.BVal("false", false));
    EXPECT_FALSE(n.BVal("empty", true));
    EXPECT_TRUE(n.BVal("missing", true));
    EXPECT_EQ(n.IVal("twelve", 5), 5);
    EXPECT_EQ(n.IVal("empty", 5), 5);
    EXPECT_EQ(n.IVal("minus", 5), -7);
    EXPECT_EQ(n.IVal("big", 5), 5);
    EXPECT_TRUE(n.FieldHasData("minus"));
    EXPECT_FALSE(n.FieldHasData("empty"));
    EXPECT_FALSE(n.FieldHasData("missing"));
}

TEST(XMLNode, WideValuesFallBackToLatin1ForBrokenUtf8) {
    TXMLNode n("n");
    n.AddNewNode("bn", "\xE0\xA6\x95"); // U+0995
    // A lone E9 byte announces a three-byte UTF-8 sequence that never follows, so the value is
    // read byte by byte as Latin-1. E9 becomes U+00E9, which S_Val hands back in UTF-8 as C3 A9.
    n.AddNewNode("latin", "caf\xE9");   // not UTF-8
    EXPECT_EQ(n.WVal("bn", u""), u"\u0995");
    EXPECT_EQ(n.WVal("latin", u""), u"caf\u00E9");
    EXPECT_EQ(n.WVal("missing", u"d\u00E9f"), u"d\u00E9f");
    EXPECT_EQ(n.S_Val("latin", ""), "caf\xC3\xA9");
    n.GetNode(0)->SetUnicode(u"\u0996");
    EXPECT_EQ(n.GetNode(0)->Value(), "\xE0\xA6\x96");
}

TEST(XMLNode, SetValueRules) {
    auto root = SmallTree();
    TXMLNode* b = root->GetNode(1);
    // b has a child, and a node with children takes no text of its own, so the call leaves it
    // empty.
    b->SetValue("ignored");
    EXPECT_EQ(b->Value(), "");

    TXMLNode* a = root->GetNode(0);
    // Building the tree may have set the flags; both are cleared so that whatever is seen
    // afterwards comes from the SetValue calls alone.
    root->SetModified(false);
    a->SetModified(false);
    a->SetValue("1"); // same value: no change
    EXPECT_FALSE(root->Modified());
    a->SetValue("9");
    EXPECT_TRUE(a->Modified());
    EXPECT_TRUE(root->Modified());

    // While this is nonzero, a change still alters the value but does not mark the root. It is put
    // back to 0 before the assertions, since a leftover 1 would silence change marks in later
    // tests.
    XMLNOTIFYCHANGE = 1;
    root->SetModified(false);
    a->SetValue("10");
    XMLNOTIFYCHANGE = 0;
    EXPECT_FALSE(root->Modified());
    EXPECT_EQ(a->Value(), "10");

    a->SetBValue(false);
    EXPECT_EQ(a->Value(), "0");
    a->SetIValue(-42);
    EXPECT_EQ(a->Value(), "-42");
}

TEST(XMLNode, FOCNCreatesOnceAndKeepsValues) {
    TXMLNode n("n");
    TXMLNode* c = n.FOCN("a>b>c", "v");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Value(), "v");
    EXPECT_EQ(n.FindNode("a > b")->Value(), "");
    // The path already exists, so FOCN returns the same node and drops "w": the value argument
    // only fills a node that the call creates.
    EXPECT_EQ(n.FOCN("a > b > c", "w"), c);
    EXPECT_EQ(c->Value(), "v");
    EXPECT_EQ(c->Level(), 3);
    // The count covers all depths: a, b and c. It is taken before the next line, where FindNode
    // with true creates x and y.
    EXPECT_EQ(n.GetChildrenAndGrandChildrenCount(), 3);
    EXPECT_EQ(n.FindNode("x > y", true)->Parent()->Name(), "x");
}

TEST(XMLNode, CopyFromMergesSameNamedChildren) {
    TXMLNode src("src");
    src.AddNewNode("x", "1");
    src.AddNewNode("x", "2");
    TXMLNode* leaf = src.AddNewNode("leaf", "v");
    leaf->SetAttribute("k", "a");

    TXMLNode dst("dst");
    dst.AddNewNode("old", "gone");
    dst.SetAttribute("dropped", "1");
    dst.CopyFrom(src);
    // Two source children named x end up as one, with the later value "2" over the earlier "1",
    // which leaves x and leaf. It is an ASSERT because the next lines dereference the second
    // child.
    ASSERT_EQ(dst.Count(), 2);
    EXPECT_EQ(dst.Val("x", ""), "2");
    EXPECT_EQ(dst.GetNode(1)->GetAttribute("k"), "a");
    EXPECT_EQ(dst.AttributeCount(), 0);
    EXPECT_EQ(dst.FindNode("old"), nullptr);

    dst.CopyFrom(dst); // copying onto itself must not wipe the node
    EXPECT_EQ(dst.Count(), 2);
}

TEST(XMLNode, Attributes) {
    TXMLNode n("n");
    n.SetAttribute("k", "");
    ASSERT_EQ(n.AttributeCount(), 1);
    EXPECT_EQ((*n.AttributeLines())[0], "k=");
    EXPECT_EQ(n.GetAttribute("K"), "");
    n.SetAttribute(" K ", "v2"); // replaces the line, case-insensitively
    EXPECT_EQ(n.AttributeCount(), 1);
    EXPECT_EQ(n.GetAttribute("k"), "v2");
    n.SetAttribute("  ", "ignored");
    EXPECT_EQ(n.AttributeCount(), 1);

    // Lines added directly are interpreted only when read: a matching pair of single or double
    // quotes is stripped, and a line without "=" is a name with an empty value. The indexes are
    // now 0 for K, 1 for q, 2 for flag and 3 for s.
    n.EditAttributeLines().push_back("q='v'");
    n.EditAttributeLines().push_back("flag");
    n.EditAttributeLines().push_back("s=\"x\"");
    EXPECT_EQ(n.AttributeValue(1), "v");
    EXPECT_EQ(n.AttributeName(1), "q");
    EXPECT_EQ(n.AttributeValue(2), "");
    EXPECT_EQ(n.AttributeName(2), "flag");
    EXPECT_EQ(n.AttributeValue(3), "x");
    EXPECT_EQ(n.AttributeName(9), "");

    n.EditAttributeLines().push_back("q=again");
    n.DeleteAttribute("Q"); // exact case: nothing
    EXPECT_EQ(n.AttributeCount(), 5);
    // Deletion takes out every line with that exact name: both q lines go, so five become three.
    n.DeleteAttribute("q");
    EXPECT_EQ(n.AttributeCount(), 3);
    n.ClearAttributes();
    EXPECT_EQ(n.AttributeCount(), 0);
}

TEST(XMLNode, AttributeChangesMarkModifiedButTimeStampsDoNot) {
    TXMLNode root("r");
    TXMLNode* a = root.AddNewNode("a");
    root.SetModified(false);
    // The "tm" attribute holds the time stamp, and writing it does not count as an edit. Any other
    // attribute whose text really changes marks the ancestors up to the root.
    a->SetAttribute("tm", "202401010000");
    EXPECT_FALSE(root.Modified());
    a->SetAttribute("k", "1");
    EXPECT_TRUE(root.Modified());
    root.SetModified(false);
    a->SetAttribute("k", "1"); // unchanged text
    EXPECT_FALSE(root.Modified());
}

TEST(XMLNode, MovesAndPositions) {
    auto root = SmallTree();
    TXMLNode* first = root->GetNode(0);
    TXMLNode* last = root->GetNode(2);
    EXPECT_FALSE(first->MoveUp());
    EXPECT_FALSE(last->MoveDown());
    EXPECT_EQ(root->GetNode(0), first);
    EXPECT_TRUE(first->AmIFirst());
    EXPECT_TRUE(last->AmILast());
    // A root has no siblings, so the position questions answer false and its index is -1.
    EXPECT_FALSE(root->AmILast());
    EXPECT_EQ(root->MyIndex(), -1);

    // Starting from a1, b, a2, this gives b, a1, a2; moving the last one up gives b, a2, a1;
    // exchanging 0 and 2 gives a1, a2, b. Moves at either end return false and do not wrap round.
    EXPECT_TRUE(first->MoveDown());
    EXPECT_EQ(first->MyIndex(), 1);
    EXPECT_TRUE(last->MoveUp());
    EXPECT_EQ(last->MyIndex(), 1);
    root->Exchange(0, 2);
    EXPECT_EQ(root->GetNode(2)->Name(), "b");
    EXPECT_TRUE(root->GetNode(2)->GetNode(0)->AmIOnlyChild());
    EXPECT_FALSE(root->AmIOnlyChild());
}

TEST(XMLNode, DeleteNodeForms) {
    auto root = SmallTree();
    root->DeleteNode(7); // out of range: nothing
    EXPECT_EQ(root->Count(), 3);
    root->DeleteNode(root->GetNode(1)); // removes b with its subtree
    EXPECT_EQ(root->Count(), 2);
    // The node asks its parent to remove and destroy it, so no pointer to it may be used
    // afterwards. The sibling with value "2" moves into index 0.
    root->GetNode(0)->DeleteNode();
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(root->Val("a", ""), "2");
    root->DeleteNode(); // a root has no parent: nothing
    EXPECT_EQ(root->Count(), 1);
}

TEST(XMLNode, InstanceTokensNeverOutliveTheirNode) {
    auto root = SmallTree();
    TXMLNode* b = root->GetNode(1);
    TXMLNode* c = b->GetNode(0);
    // The tokens are copied as text while the nodes live. After the deletion below, b and c
    // dangle, and only these strings may be used to ask about them.
    std::string tb = b->MyInstance(), tc = c->MyInstance();
    EXPECT_EQ(b->MyInstance(), tb); // stable
    EXPECT_NE(tb, tc);
    EXPECT_EQ(TXMLNode::Instance2TXMLNode(tb), b);
    EXPECT_EQ(TXMLNode::Instance2TXMLNode("+" + tb), b);
    EXPECT_EQ(TXMLNode::Instance2TXMLNode(tb + "xyz"), b); // digits up to the first other byte
    // Text that does not begin with a number, or that yields zero, matches no node and gives null
    // instead of an error.
    for (const char* bad : {"", "abc", "0", "-", "x1"})
        EXPECT_EQ(TXMLNode::Instance2TXMLNode(bad), nullptr) << bad;

    root->DeleteNode(b); // the child c goes with it
    EXPECT_EQ(TXMLNode::Instance2TXMLNode(tb), nullptr);
    EXPECT_EQ(TXMLNode::Instance2TXMLNode(tc), nullptr);

    // A node made later, perhaps at the same address, gets a token of its own.
    TXMLNode* fresh = root->AddNewNode("b");
    EXPECT_NE(fresh->MyInstance(), tb);
    EXPECT_EQ(TXMLNode::Instance2TXMLNode(tb), nullptr);
}

TEST(XMLNode, UniNumbering) {
    TXMLNode root("r");
    EXPECT_FALSE(root.GetUseUni());
    root.SetNextUni(5);
    EXPECT_TRUE(root.GetUseUni());
    EXPECT_EQ(root.AddNewNode("x")->Uni(), 5);
    EXPECT_EQ(root.AddNewNode("y")->Uni(), 6);
    // Nodes made between BeginReading and EndReading get number 0 and do not use up the counter,
    // which stays at 7 after 5 and 6 were handed out. Children report the reading state of their
    // root.
    root.BeginReading();
    EXPECT_TRUE(root.GetNode(0)->GetReading());
    EXPECT_EQ(root.AddNewNode("z")->Uni(), 0);
    root.EndReading();
    EXPECT_FALSE(root.GetReading());
    EXPECT_EQ(root.NextUni(), 7);
    auto loose = std::make_unique<TXMLNode>("loose");
    // release() gives the node up to the tree, which owns it from here on. Attaching also assigns
    // the next number, 7, and sets the level below the root.
    TXMLNode* attached = root.AddNode(loose.release());
    EXPECT_EQ(attached->Uni(), 7);
    EXPECT_EQ(attached->Level(), 1);
    EXPECT_EQ(root.AddNode(attached), nullptr); // already attached elsewhere
}

TEST(XMLNode, TimeStampsFollowTrackedChanges) {
    TXMLNode root("r");
    root.SetTrackModified(true);
    TXMLNode* song = root.AddNewNode("song");
    EXPECT_TRUE(song->TrackModified());
    const std::regex stamp("[0-9]{12}");
    EXPECT_TRUE(std::regex_match(song->GetAttribute("tm"), stamp));
    EXPECT_TRUE(std::regex_match(root.GetAttribute("tm"), stamp));

    TXMLNode* transient = root.AddNewNode("~tmp");
    EXPECT_FALSE(transient->TrackModified());
    EXPECT_EQ(transient->GetAttribute("tm"), "");

    // An explicit stamp is written to the ancestors as it stands, even though they already carry a
    // later one from the current time.
    song->AddNewNode("t")->UpdateModified("202401051345");
    EXPECT_EQ(song->GetAttribute("tm"), "202401051345");
    EXPECT_EQ(root.GetAttribute("tm"), "202401051345");

    // Switching tracking off at the root also covers its descendants, so the change to t below
    // leaves the old stamp in place.
    root.SetTrackModified(false);
    song->SetValue("");
    song->GetNode(0)->SetValue("changed");
    EXPECT_EQ(song->GetAttribute("tm"), "202401051345");
}

TEST(XMLNode, FactoryClimbsToTheNearestOverride) {
    struct TTyped : TXMLNode {
        using TXMLNode::TXMLNode;
    };
    struct TDoc : TXMLNode {
        using TXMLNode::TXMLNode;
        TXMLNode* CreateNode(const std::string& name) override {
            if (name == "typed") return new TTyped(name);
            // doc has no parent, so the base version has nowhere further to climb and makes a
            // plain node.
            return TXMLNode::CreateNode(name);
        }
    };
    TDoc doc("doc");
    // The node "typed" is made by b, a plain TXMLNode. Its CreateNode passes the request up
    // through a to doc, whose override picks TTyped.
    TXMLNode* deep = doc.FOCN("a > b > typed", "");
    EXPECT_NE(dynamic_cast<TTyped*>(deep), nullptr);
    EXPECT_EQ(dynamic_cast<TTyped*>(doc.GetNode(0)), nullptr);
}

TEST(XMLNode, ClearDataAndEmptiness) {
    auto root = SmallTree();
    root->SetAttribute("k", "v");
    EXPECT_FALSE(root->IsEmpty(true));
    root->SetModified(false);
    // True keeps the attributes and removes only the content. IsEmpty(true) likewise leaves
    // attributes out of account, so the node counts as empty there but not with false.
    root->ClearData(true);
    EXPECT_TRUE(root->Modified());
    EXPECT_EQ(root->Count(), 0);
    EXPECT_EQ(root->GetAttribute("k"), "v");
    EXPECT_FALSE(root->IsEmpty(false));
    EXPECT_TRUE(root->IsEmpty(true));
    root->ClearData();
    EXPECT_TRUE(root->IsEmpty(false));

    TXMLNode n("n");
    // A leading "~" marks a child as not to be written, so it alone does not count as a writable
    // subnode.
    n.AddNewNode("~a");
    EXPECT_FALSE(n.HasWritableSubNodes());
    n.AddNewNode("b");
    EXPECT_TRUE(n.HasWritableSubNodes());
}

TEST(XMLNodeList, HoldsReferencesOnly) {
    auto root = SmallTree();
    {
        TXMLNodeList list;
        list.Add(root->GetNode(0));
        list.Add(root->GetNode(2));
        list.Insert(0, root->GetNode(1));
        EXPECT_EQ(list.IndexOf(root->GetNode(2)), 2);
        list.Move(2, 0);
        EXPECT_EQ(list.Get(0), root->GetNode(2));
        list.Exchange(0, 1);
        EXPECT_EQ(list.Get(1), root->GetNode(2));
        list.Delete(0);
        EXPECT_EQ(list.Count(), 2);
    }
    EXPECT_EQ(root->Count(), 3); // the list's end destroyed nothing
    EXPECT_EQ(root->GetNode(1)->Val("c", ""), "3");
}

TEST(XName, SharedAndOwnedNamesBehaveAlike) {
    struct TCase {
        std::string Text;
        bool Shared;
    };
    // Sharing depends on length in bytes: 64 is the longest text that goes into the table and 65
    // is kept by the name itself.
    const TCase cases[] = {
        {"song", true},
        {"", true},
        {"\xe0\xa6\x95\xe0\xa6\xbe", true},
        {std::string(64, 'n'), true},
        {std::string(65, 'n'), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TXName a(c.Text), b(std::string_view(c.Text));
        EXPECT_EQ(a.Shared(), c.Shared);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.str(), c.Text);
        EXPECT_EQ(a.size(), c.Text.size());
        // Shared names are one copy; an owned one is copied with its node.
        TXName copy(a);
        EXPECT_EQ(copy, a);
        // Equal addresses show that a shared copy points at the same string, while an owned copy
        // has its own.
        EXPECT_EQ(&copy.str() == &a.str(), c.Shared);
        TXName moved(std::move(copy));
        EXPECT_EQ(moved, a);
        EXPECT_TRUE(copy.empty());
        copy = moved;
        EXPECT_EQ(copy, c.Text);
        // A name's own string handed on (as a factory's argument is) names the same text.
        TXName handed(a.str());
        EXPECT_EQ(handed, a);
    }
    EXPECT_NE(TXName("a"), TXName("b"));
    EXPECT_EQ(TXName("item") + ">" + TXName("x"), "item>x");
}

TEST(XName, ThreadsShareOneCopyPerName) {
    constexpr int Names = 300;
    std::vector<const std::string*> seen[2];
    auto intern = [](std::vector<const std::string*>& out) {
        for (int i = 0; i < Names; ++i)
            out.push_back(&TXName("thread-name-" + std::to_string(i)).str());
    };
    std::thread other(intern, std::ref(seen[1]));
    intern(seen[0]);
    // Joining comes before the ASSERT, because a failed ASSERT returns at once and destroying a
    // thread still joinable ends the program. It also makes the other vector ready to read.
    other.join();
    ASSERT_EQ(seen[1].size(), size_t(Names));
    for (int i = 0; i < Names; ++i) {
        EXPECT_EQ(seen[0][i], seen[1][i]) << i;
        EXPECT_EQ(*seen[0][i], "thread-name-" + std::to_string(i));
    }
}

TEST(XName, PastTheTablesBoundNamesAreOwned) {
    // Hostile text can hold any number of distinct names: the table stops growing, and the
    // names past it are kept by their nodes. Before that, the table takes every song name of a
    // collection numbered to 9999 besides the other names of the documents.
    const size_t before = TXName::SharedCount(); // the names of the tests before this one
    int shared = 0;
    std::vector<TXName> names;
    for (int i = 0; i < 100000 && (names.empty() || names.back().Shared()); ++i) {
        names.emplace_back("bound-" + std::to_string(i));
        shared += names.back().Shared();
    }
    ASSERT_FALSE(names.back().Shared());
    EXPECT_EQ(TXName::SharedCount(), before + size_t(shared));
    EXPECT_GT(before + size_t(shared), 10000u);
    EXPECT_LT(shared, 100000);
    const std::string last = "bound-" + std::to_string(names.size() - 1);
    EXPECT_EQ(names.back(), last);
    EXPECT_EQ(names.back(), TXName(last));
    EXPECT_TRUE(TXName("bound-0").Shared());
}

TEST(XMLNode, NodesOfAReadOutliveTheirDocument) {
    TXMLNode keeper("keeper");
    TXMLNode* moved = nullptr;
    {
        TXMLNode doc("doc");
        doc.SetSource("<doc><a>1</a><b><c>kept</c><d>" + std::string(100, 'v') + "</d></b></doc>");
        ASSERT_FALSE(doc.ReadError());
        EXPECT_EQ(doc.GetNode(1)->InBlock(), TNodeBlockScope::Enabled());
        moved = doc.TakeNode(1); // out of the document only: the node itself lives on
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->Parent(), nullptr);
        // keeper now owns the subtree, so doc's end below must leave both the nodes and the memory
        // they lie in intact.
        ASSERT_EQ(keeper.AddNode(moved), moved);
    }
    // The memory of the document's other nodes is in use again by now.
    std::vector<std::unique_ptr<TXMLNode>> others;
    // Fresh nodes are likely to reuse any memory freed with doc, so a subtree left in released
    // memory would show wrong text below.
    for (int i = 0; i < 1000; ++i)
        others.push_back(std::make_unique<TXMLNode>("other"));
    EXPECT_EQ(moved->Val("c", ""), "kept");
    EXPECT_EQ(moved->Val("d", ""), std::string(100, 'v'));
    keeper.DeleteNode(moved);
    EXPECT_EQ(keeper.Count(), 0);
}

// Values and child lists a read made live beside its nodes: a tree read, then edited (values
// changed to longer, shorter and none, children added past a list's room and taken out, nodes
// moved into another document, the document read freed), writes what the same tree made by hand
// writes, and reads back as that.
TEST(XMLNode, AReadTreeEditedAndMovedWritesAsOneMadeByHand) {
    const std::string longer(3000, 'L'); // past what a block takes: memory of its own
    std::string text = "<doc V=2>";
    for (int i = 0; i < 300; ++i)
        text += "<song><n>" + std::to_string(i) + "</n><r>" + std::string(size_t(i % 40), 'r') + "</r><x>" +
                (i % 50 == 0 ? longer : "x") + "</x></song>";
    text += "</doc>";
    // The same songs as they end up: every third moved, every seventh's lyrics longer, every
    // eleventh's none, song 0's long value short, every fifth with two children more (its list
    // of three outgrows its room) and every thirteenth without its first.
    const auto edit = [&](TXMLNode& song, int i) {
        if (i % 7 == 0) song.ChildByName("r")->SetValue(std::string(size_t(100 + i), 'R'));
        if (i % 11 == 0) song.ChildByName("r")->SetValue("");
        if (i == 0) song.ChildByName("x")->SetValue("short");
        if (i % 5 == 0) {
            song.AddNewNode("a", "1");
            song.AddNewNode("b", "2", 1);
        }
        if (i % 13 == 0) song.DeleteNode(0);
    };
    TXMLNode kept("kept"), byHandKept("kept");
    {
        TXMLNode byHand("doc");
        for (int i = 0; i < 300; ++i) {
            TXMLNode* song = (i % 3 == 0 ? byHandKept : byHand).AddNewNode("song");
            song->AddNewNode("n", std::to_string(i));
            song->AddNewNode("r", std::string(size_t(i % 40), 'r'));
            song->AddNewNode("x", i % 50 == 0 ? longer : "x");
            edit(*song, i);
        }
        auto read = std::make_unique<TXMLNode>("doc");
        read->SetSource(text);
        ASSERT_FALSE(read->ReadError()) << read->ReadErrorText();
        ASSERT_EQ(read->Count(), 300);
        for (int i = 299; i >= 0; --i) {
            edit(*read->GetNode(i), i);
            if (i % 3 == 0) kept.AddNode(read->TakeNode(i), 0);
        }
        EXPECT_EQ(read->IndentedText2("\t"), byHand.IndentedText2("\t"));
    } // the document read is gone; the moved songs still hold their values
    std::vector<std::unique_ptr<TXMLNode>> others; // its memory in use again
    for (int i = 0; i < 2000; ++i) {
        others.push_back(std::make_unique<TXMLNode>("other"));
        others.back()->SetValue(std::string(40, 'o'));
    }
    const std::string written = kept.IndentedText2("\t");
    EXPECT_EQ(written, byHandKept.IndentedText2("\t"));
    TXMLNode again("kept");
    again.SetSource(written);
    EXPECT_EQ(again.IndentedText2("\t"), written);
    EXPECT_EQ(kept.GetNode(0)->Val("x", ""), "short");
    EXPECT_EQ(kept.GetNode(1)->Val("n", ""), "3");
    // Lists of the freed document's songs still grow and shrink.
    TXMLNode* song = kept.GetNode(1);
    for (int i = 0; i < 20; ++i)
        song->AddNewNode("more", std::to_string(i), 0);
    song->DeleteNode(5);
    EXPECT_EQ(song->Count(), 22);
    EXPECT_EQ(song->GetNode(0)->Value(), "19");
    EXPECT_EQ(song->Val("n", ""), "3");
}

// A node keeps its value where its children go while it has none: the value stays through
// children added and taken away, as it did when both had a place of their own.
TEST(XMLNode, AValueLivesOnBesideChildren) {
    TXMLNode root("root");
    TXMLNode* x = root.AddNewNode("x", "v");
    ASSERT_NE(x->AddNewNode("c", "1"), nullptr);
    EXPECT_EQ(x->Value(), "v");
    EXPECT_EQ(x->Count(), 1);
    EXPECT_EQ(root.IndentedText2(""), "<root V=2><x><c>1</c></x></root>"); // children are written
    x->SetValue("ignored");                                                // never with children
    EXPECT_EQ(x->Value(), "v");
    x->AssignValue("w"); // a read's assignment is kept all the same
    EXPECT_EQ(x->Value(), "w");
    x->DeleteNode(0);
    EXPECT_EQ(x->Count(), 0);
    EXPECT_EQ(x->Value(), "w");
    EXPECT_EQ(root.IndentedText2(""), "<root V=2><x>w</x></root>");
    x->SetValue("y");
    EXPECT_EQ(x->Value(), "y");
    x->AddNewNode("c");
    x->ClearData(false);
    EXPECT_EQ(x->Value(), "");
    EXPECT_TRUE(x->IsEmpty(false));
    // A value given as its own source, and one moved with its node into another tree.
    x->SetValue("self");
    x->AssignValue(x->Value());
    EXPECT_EQ(x->Value(), "self");
    TXMLNode other("other");
    other.AddNode(root.TakeNode(0));
    EXPECT_EQ(other.Val("x", ""), "self");
}

// Names past the shared table's length are kept by their nodes: read, renamed, moved, written.
TEST(XMLNode, LongNamesAreKeptByTheirNodes) {
    const std::string longName(100, 'n'), otherLong(70, 'o');
    TXMLNode doc("doc");
    doc.SetSource("<doc><" + longName + ">1</" + longName + "><a>2</a></doc>");
    ASSERT_FALSE(doc.ReadError()) << doc.ReadErrorText();
    ASSERT_EQ(doc.Count(), 2);
    TXMLNode* node = doc.GetNode(0);
    EXPECT_FALSE(node->Name().Shared());
    EXPECT_EQ(node->Name(), longName);
    EXPECT_EQ(doc.Val(longName, ""), "1");
    node->SetName("short");
    EXPECT_TRUE(node->Name().Shared());
    EXPECT_EQ(node->Name(), "short");
    node->SetName(otherLong);
    doc.GetNode(1)->SetName(longName);
    TXMLNode kept("kept");
    kept.AddNode(doc.TakeNode(0));
    EXPECT_EQ(kept.IndentedText2(""), "<kept V=2><" + otherLong + ">1</" + otherLong + "></kept>");
    EXPECT_EQ(doc.IndentedText2(""), "<doc V=2><" + longName + ">2</" + longName + "></doc>");
    TXMLNode* made = kept.AddNewNode(TXName(longName), "3");
    EXPECT_EQ(kept.ChildByName(longName), made);
}

// A read gives each element as many slots as it has children, beside its nodes; the first
// child added after that moves the list to the heap, in order.
TEST(XMLNode, AReadGivesEachElementSlotsOfItsSize) {
    std::string text = "<doc><few><a/><b/><c/></few><many>";
    for (int i = 0; i < 2000; ++i)
        text += "<i>" + std::to_string(i) + "</i>";
    text += "</many></doc>";
    TXMLNode doc("doc");
    doc.SetSource(text);
    ASSERT_FALSE(doc.ReadError()) << doc.ReadErrorText();
    TXMLNode* few = doc.ChildByName("few");
    TXMLNode* many = doc.ChildByName("many");
    ASSERT_TRUE(few && many);
    EXPECT_EQ(few->Count(), 3);
    EXPECT_EQ(many->Count(), 2000);
    EXPECT_EQ(few->SlotsPlaced(), TNodeBlockScope::Enabled());
    if (few->SlotsPlaced()) {
        EXPECT_EQ(few->SlotRoom(), 3u);
    }
    EXPECT_FALSE(many->SlotsPlaced()); // more than a block takes: on the heap
    EXPECT_GE(many->SlotRoom(), 2000u);
    few->AddNewNode("d");
    few->AddNewNode("z", "", 0);
    EXPECT_FALSE(few->SlotsPlaced());
    EXPECT_EQ(few->IndentedText2(""), "<few><z /><a /><b /><c /><d /></few>");
    few->DeleteNode(1);
    few->DeleteNode(few->Count() - 1);
    few->AddNewNode("e");
    EXPECT_EQ(few->IndentedText2(""), "<few><z /><b /><c /><e /></few>");
    EXPECT_EQ(many->GetNode(1999)->Value(), "1999");
}

// A read keeps only the pages of its last block that it used, and gives back every byte it
// mapped with its document.
TEST(XMLNode, ASmallDocumentMapsThePagesItUses) {
    if (!TNodeBlockScope::Enabled()) GTEST_SKIP() << "the memory checker watches each node";
    const int64_t bytesBefore = TNodeBlockScope::LiveBlockBytes();
    {
        TXMLNode doc("doc");
        doc.SetSource("<doc><a>1</a><b>2</b></doc>");
        ASSERT_EQ(doc.Count(), 2);
        EXPECT_GT(TNodeBlockScope::LiveBlockBytes(), bytesBefore);
        EXPECT_LE(TNodeBlockScope::LiveBlockBytes() - bytesBefore, 16 * 1024);
    }
    EXPECT_EQ(TNodeBlockScope::LiveBlockBytes(), bytesBefore);
}

TEST(XMLNode, ADocumentsNodesAreFreedWithIt) {
    if (!TNodeBlockScope::Enabled()) GTEST_SKIP() << "the memory checker watches each node";
    std::string text = "<doc>";
    for (int i = 0; i < 20000; ++i)
        text += "<song><n>" + std::to_string(i) + "</n></song>";
    text += "</doc>";
    const int64_t before = TNodeBlockScope::LiveBlocks();
    const int64_t bytesBefore = TNodeBlockScope::LiveBlockBytes();
    for (int round = 0; round < 3; ++round) {
        auto doc = std::make_unique<TXMLNode>("doc");
        doc->SetSource(text);
        ASSERT_EQ(doc->Count(), 20000);
        EXPECT_GE(TNodeBlockScope::LiveBlockBytes() - bytesBefore, int64_t(40000 * sizeof(TXMLNode)));
        // Deleted in another order than made, some while others of their block live on.
        for (int i = doc->Count() - 1; i >= 0; i -= 2)
            doc->DeleteNode(i);
    }
    EXPECT_EQ(TNodeBlockScope::LiveBlocks(), before);
    EXPECT_EQ(TNodeBlockScope::LiveBlockBytes(), bytesBefore);
}

TEST(XMLNode, AConstructorThatThrowsDuringAReadLeavesTheRestRead) {
    struct TBoom : TXMLNode {
        // The base part is already built when this throws, so the language destroys it and
        // releases the memory before the exception reaches the read.
        explicit TBoom(const std::string& name) : TXMLNode(name) { throw std::runtime_error("boom"); }
    };
    struct TDoc : TXMLNode {
        using TXMLNode::TXMLNode;
        TXMLNode* CreateNode(const std::string& name) override {
            if (name == "boom") return new TBoom(name);
            return TXMLNode::CreateNode(name);
        }
    };
    TDoc doc("doc");
    doc.SetSource("<doc><a>1</a><boom>x</boom><b>2</b></doc>");
    EXPECT_EQ(doc.Val("a", ""), "1");
    EXPECT_EQ(doc.ChildByName("boom"), nullptr);
    // Made afterwards, in the same kind of read, nodes are whole.
    doc.SetSource("<doc><a>3</a></doc>");
    // Val takes the first child with the name, so "3" also shows that the new source replaced the
    // earlier "a" instead of being added after it.
    EXPECT_EQ(doc.Val("a", ""), "3");
}

} // namespace
} // namespace vdp
