/*
 * Tests the registry of reference-counted objects. Constructing an object lists it as live. A
 * CPRef raises and lowers its count, and a count that reaches zero or goes below it queues the
 * object on the released list instead of deleting it. CollectGarbage then deletes the queued
 * objects, including those that destructors release during the same pass, and skips any that were
 * revived in the meantime. The fixture collects before and after each test, so pending objects
 * from one test never reach the next, while g_destroyed records the names in the order they were
 * destroyed.
 */
#include "Core/Base/PObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PRef.h"

namespace {

// Names in destruction order. SetUp clears it only after its own collection, so each test sees
// just the objects it destroyed.
std::vector<std::string> g_destroyed;

// A shared object that records its destruction and may hold references to others.
class CTestObject : public CPObject {
public:
    // The class name is a parameter so that tests can group live objects under different classes
    // in the registry counts without declaring new types.
    explicit CTestObject(std::string name, std::string className = "CTestObject")
        : m_name(std::move(name)), m_className(std::move(className)) {}
    // For collected objects this runs inside CollectGarbage, so m_onDestroy can change the
    // registry in the middle of a pass, as the revival test needs.
    ~CTestObject() override {
        g_destroyed.push_back(m_name);
        if (m_onDestroy)
            m_onDestroy();
    }
    // Reports sizeof the object, which is why the expected log lines are built from
    // sizeof(CTestObject).
    int GetSize() const override { return static_cast<int>(sizeof(*this)); }
    std::string GetClassName() const override { return m_className; }

    // References owned by this object. Destroying it drops them, which releases the held objects
    // while the collector's pass is still running.
    std::vector<CPRef<CPObject>> m_held;
    // This is a plain function pointer, so a hook cannot capture anything and reaches its targets
    // through globals such as g_rescued and g_toRescue.
    void (*m_onDestroy)() = nullptr;

private:
    std::string m_name;
    std::string m_className;
};

// True only when the object is the newest entry of the live list. It tells whether a construction
// or a revival appended the object at the end. An empty list gives false.
bool IsLastLive(const CPObject* object) {
    return !GetLiveObjects().empty() && GetLiveObjects().back() == object;
}

// Requires exactly one entry, so a repeated release must not queue the object twice.
bool IsReleased(const CPObject* object) {
    const auto& released = GetReleasedObjects();
    return std::count(released.begin(), released.end(), object) == 1;
}

class PObject : public ::testing::Test {
protected:
    // Collecting before clearing keeps earlier tests' destructions out of g_destroyed.
    void SetUp() override {
        CollectGarbage();
        g_destroyed.clear();
    }
    // Collecting here keeps objects left pending by this test out of the next test's checks.
    void TearDown() override { CollectGarbage(); }
};

TEST_F(PObject, LastReleaseDefersDeletionToTheCollector) {
    std::vector<std::string> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });

    CTestObject* object = new CTestObject("a");
    CPRef<CTestObject> ref(object);
    // A new object starts at zero, and the CPRef adds the one reference.
    EXPECT_EQ(object->GetRefCount(), 1);
    // The count falls to zero, so the object is queued rather than deleted, and it stays readable
    // until the next collection.
    ref = nullptr;

    // Still usable for the rest of the frame.
    EXPECT_TRUE(object->IsPending());
    EXPECT_TRUE(IsReleased(object));
    EXPECT_TRUE(IsLiveObject(object));
    EXPECT_EQ(object->GetClassName(), "CTestObject");
    EXPECT_TRUE(g_destroyed.empty());

    CollectGarbage();
    // The sink is restored before the checks, so the capture ends right after the one collection
    // that was meant to log.
    GetLog()->SetSink(previous);
    EXPECT_EQ(g_destroyed, std::vector<std::string>{"a"});
    EXPECT_FALSE(IsLiveObject(object));
    EXPECT_TRUE(GetReleasedObjects().empty());
    // The collector logs one line per object it deletes, giving its class and size.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "неудаленный объект: класс - CTestObject, размер - " +
                            std::to_string(sizeof(CTestObject)) + " bytes");
}

// Destroying root drops its CPRef to child, which releases child in the middle of the pass, and
// child in turn releases grandchild. One CollectGarbage must destroy all three, in the order root,
// child, grandchild.
TEST_F(PObject, DestructorsReleasingOthersAreCollectedInTheSamePass) {
    CTestObject* root = new CTestObject("root");
    CTestObject* child = new CTestObject("child");
    CTestObject* grandchild = new CTestObject("grandchild");
    // Pushing a raw pointer builds a CPRef, so child and grandchild each hold a count of 1, owned
    // only by their parent.
    root->m_held.push_back(child);
    child->m_held.push_back(grandchild);
    CPRef<CTestObject> ref(root);
    ref = nullptr;

    CollectGarbage();
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"root", "child", "grandchild"}));
    EXPECT_FALSE(IsLiveObject(child));
    EXPECT_FALSE(IsLiveObject(grandchild));
}

// Globals let the captureless hook store a reference. The test clears g_rescued at its end so that
// TearDown collects the rescued object.
CPRef<CPObject> g_rescued;
CTestObject* g_toRescue = nullptr;

TEST_F(PObject, DestructorRevivingAPendingObjectTakesItOutOfTheCollection) {
    CTestObject* first = new CTestObject("first");
    g_toRescue = new CTestObject("second");
    first->m_onDestroy = [] { g_rescued = g_toRescue; };
    // A Release with no CPRef takes the count from 0 to -1, which queues the object just as a zero
    // count does.
    first->Release();         // released first, so collected first
    g_toRescue->Release();
    ASSERT_TRUE(g_toRescue->IsPending());

    // Destroying first gives second a new reference, bringing its count back to 1. The same pass
    // must then skip second, even though it was queued, and leave it live and no longer pending.
    CollectGarbage();
    EXPECT_EQ(g_destroyed, std::vector<std::string>{"first"});
    EXPECT_TRUE(IsLiveObject(g_toRescue));
    EXPECT_FALSE(g_toRescue->IsPending());
    // Dropping the rescue queues the object again, so TearDown destroys it.
    g_rescued = nullptr;
}

// ref and alias are the same CPRef. An assignment that dropped the old reference before taking the
// new one would bring the count to zero and queue the object. The count must stay at 1 with
// nothing pending.
TEST_F(PObject, SelfAssignmentOfTheOnlyReferenceKeepsTheObject) {
    CTestObject* object = new CTestObject("self");
    CPRef<CTestObject> ref(object);
    CPRef<CTestObject>& alias = ref;
    ref = alias;
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_FALSE(object->IsPending());
    EXPECT_TRUE(IsLastLive(object));
    CollectGarbage();
    EXPECT_TRUE(g_destroyed.empty());
}

TEST_F(PObject, RevivalBeforeCollectionSurvivesAtTheEndOfTheLiveList) {
    CTestObject* object = new CTestObject("revived");
    CTestObject* later = new CTestObject("later");
    { CPRef<CTestObject> ref(object); }
    ASSERT_TRUE(object->IsPending());
    // later was constructed after object, so it holds the end of the live list until object is
    // revived.
    EXPECT_TRUE(IsLastLive(later));

    // A new reference to a pending object takes it off the released list and moves it to the end
    // of the live list, after later.
    CPRef<CTestObject> again(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_TRUE(IsLastLive(object));
    EXPECT_FALSE(IsReleased(object));
    CollectGarbage();
    EXPECT_TRUE(g_destroyed.empty());
    // Only a release queues an object. later stays at count 0 without ever being released, so the
    // collector leaves it alone.
    EXPECT_TRUE(IsLiveObject(later));   // never referenced: never collected
}

// The first Release queues the object at -1. The second Release lowers the count to -2 without
// adding a second entry, and the collection destroys the object once.
TEST_F(PObject, ReleaseBelowZeroQueuesOnce) {
    CTestObject* object = new CTestObject("negative");
    object->Release();
    EXPECT_EQ(object->GetRefCount(), -1);
    EXPECT_TRUE(IsReleased(object));
    object->Release();
    EXPECT_EQ(object->GetRefCount(), -2);
    EXPECT_TRUE(IsReleased(object));
    CollectGarbage();
    EXPECT_EQ(g_destroyed, std::vector<std::string>{"negative"});
}

TEST_F(PObject, ObjectDestroyedOutsideTheCollectorLeavesNoEntry) {
    const void* address = nullptr;
    {
        // A stack object registers as live just as a heap one does.
        CTestObject local("local", "CLocalOnly");
        address = &local;
        EXPECT_TRUE(IsLiveObject(address));
        CPRef<CTestObject> ref(&local);
        // The stack object is now queued, so its destructor at the end of the scope has to remove
        // it from both the live list and the released list.
        ref = nullptr;   // now on the released list
    }
    EXPECT_FALSE(IsLiveObject(address));
    EXPECT_TRUE(GetReleasedObjects().empty());
    // DumpObjectRegistry reads every released entry, so this call checks that the destructor
    // really left no entry behind.
    DumpObjectRegistry();   // would read the dead object if it were still listed
    EXPECT_EQ(GetObjectCounts().count("CLocalOnly"), 0u);
    CollectGarbage();
    // The name was recorded by the destructor at the end of the scope. The collection finds
    // nothing more to destroy.
    EXPECT_EQ(g_destroyed, std::vector<std::string>{"local"});
}

// Lookup is by address in the live list, so null and any address that is not a registered object
// both give false.
TEST_F(PObject, IsLiveObjectRejectsOtherAddresses) {
    int notAnObject = 0;
    EXPECT_FALSE(IsLiveObject(nullptr));
    EXPECT_FALSE(IsLiveObject(&notAnObject));
}

TEST_F(PObject, CopyIsANewObjectWithItsOwnCount) {
    CPRef<CTestObject> original(new CTestObject("original"));
    // The copy constructor copies m_name, so the copy is also destroyed under the name "original".
    // Its count starts at 0 and it gets its own live entry, rather than sharing the original's
    // count.
    CTestObject* copy = new CTestObject(*original);
    EXPECT_EQ(copy->GetRefCount(), 0);
    EXPECT_TRUE(IsLastLive(copy));
    { CPRef<CTestObject> ref(copy); }
    CollectGarbage();
    // Only the copy is destroyed. The original stays live through its CPRef.
    EXPECT_EQ(g_destroyed.size(), 1u);
    EXPECT_TRUE(IsLiveObject(original.Get()));
}

// DumpObjectRegistry logs one line per released object and counts the live, non-pending objects
// per class.
TEST_F(PObject, DumpLogsReleasedObjectsAndCountsLiveOnesPerClass) {
    CPRef<CTestObject> alpha1(new CTestObject("a1", "CDumpAlpha"));
    CPRef<CTestObject> alpha2(new CTestObject("a2", "CDumpAlpha"));
    CPRef<CTestObject> beta(new CTestObject("b", "CDumpBeta"));
    CTestObject* pending = new CTestObject("p", "CDumpPending");
    { CPRef<CTestObject> ref(pending); }

    std::vector<std::string> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    DumpObjectRegistry();
    GetLog()->SetSink(previous);

    ASSERT_EQ(lines.size(), 1u);
    // The pending object is logged with its count of 0 and its size.
    EXPECT_EQ(lines[0], "Удаленный объект: ссылок - 0, класс - CDumpPending, размер - " +
                            std::to_string(sizeof(CTestObject)) + " bytes");
    EXPECT_EQ(GetObjectCounts().at("CDumpAlpha"), 2);
    EXPECT_EQ(GetObjectCounts().at("CDumpBeta"), 1);
    // Pending objects are left out of the per-class counts.
    EXPECT_EQ(GetObjectCounts().count("CDumpPending"), 0u);

    // A class with no live object left keeps its last count.
    alpha1 = nullptr;
    alpha2 = nullptr;
    beta = nullptr;
    // After this collection no object of either class is live, yet the dump does not reset their
    // counts.
    CollectGarbage();
    DumpObjectRegistry();
    EXPECT_EQ(GetObjectCounts().at("CDumpAlpha"), 2);
    EXPECT_EQ(GetObjectCounts().at("CDumpBeta"), 1);
}

// a, b and base give a count of 3. Moving b into moved keeps 3 and empties b. Move-assigning moved
// into a drops a's own reference, leaving 2 (a and base). Clearing a gives 1, and clearing base
// gives 0, which leaves the object pending.
TEST_F(PObject, RefCopiesMovesAndConvertsWithBalancedCounts) {
    CTestObject* object = new CTestObject("ref");
    CPRef<CTestObject> a(object);
    CPRef<CTestObject> b(a);
    CPRef<CPObject> base(b);
    EXPECT_EQ(object->GetRefCount(), 3);
    CPRef<CTestObject> moved(std::move(b));
    EXPECT_FALSE(b);
    EXPECT_EQ(object->GetRefCount(), 3);
    a = std::move(moved);
    EXPECT_EQ(object->GetRefCount(), 2);
    a = nullptr;
    base = nullptr;
    EXPECT_TRUE(object->IsPending());
}

}
