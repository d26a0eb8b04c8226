/*
 * Checks the drawing order, ownership and removal rules of CSceneObjectList, and the growth and
 * deletion rules of CPointerArray. The list holds its objects twice: m_Objects keeps the insertion
 * order, while m_ppItems with m_nCount is the array that Render sorts from far to near. The two
 * must agree after each removal. Probe objects write their calls and their destruction to a shared
 * log, which the tests compare with the expected sequence. Render reads the eye through a pointer,
 * and without one it neither sorts nor deletes.
 */
#include "SceneObjectList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scene object that logs what the list does to it.
class Probe : public CSceneObject {
public:
    // The objects are placed on the z axis, so with the eye at the origin z is also the distance.
    Probe(std::vector<std::string>& log, std::string name, float z) : m_log(log), m_name(std::move(name))
    {
        SetPosition(0, 0, z);
    }
    // Destruction is logged as well, so the log must outlive the probe. The fixture declares m_log
    // before m_list for the same reason.
    ~Probe() override { m_log.push_back("delete " + m_name); }
    HRESULT Render(IDirect3DDevice8*) override { return Log("render"); }
    HRESULT CreateDeviceResources(IDirect3DDevice8*) override { return Log("create"); }
    HRESULT AttachDeviceResources(IDirect3DDevice8*) override { return Log("attach"); }
    HRESULT DetachDeviceResources(IDirect3DDevice8*) override { return Log("detach"); }
    HRESULT ReleaseDeviceResources(IDirect3DDevice8*) override { return Log("release"); }
    HRESULT Update(IDirect3DDevice8*) override { return Log("update"); }
    HRESULT Shutdown(IDirect3DDevice8*) override { return Log("shutdown"); }

private:
    HRESULT Log(const char* what)
    {
        m_log.push_back(std::string(what) + " " + m_name);
        return E_FAIL;  // the list ignores the objects' results
    }
    std::vector<std::string>& m_log;
    std::string m_name;
};

class SceneObjectListTest : public ::testing::Test {
protected:
    // The probes come from new, and the list deletes them here at the latest.
    void TearDown() override { m_list.DeleteAll(); }

    Probe* Add(const std::string& name, float z, bool pending = false)
    {
        // The list takes ownership, so the returned pointer is valid only until the object is
        // removed or swept.
        Probe* p = new Probe(m_log, name, z);
        p->m_bRemovePending = pending ? 1 : 0;
        m_list.Add(p);
        return p;
    }
    std::vector<std::string> m_log;
    CSceneObjectList m_list;
    float m_eye[3] = {0, 0, 0};
};

TEST_F(SceneObjectListTest, DrawsFarToNearWhateverTheInsertionOrder)
{
    const std::vector<std::vector<int>> orders = {{1, 2, 3}, {3, 2, 1}, {2, 3, 1}, {1, 3, 2}};
    for (const std::vector<int>& order : orders) {
        CSceneObjectList list;
        m_log.clear();
        for (int d : order)
            list.Add(new Probe(m_log, std::to_string(d), float(d)));
        list.m_pEyePosition = m_eye;
        // A null device will do, because the probes ignore it.
        EXPECT_EQ(list.Render(nullptr), S_OK);
        EXPECT_EQ(m_log, (std::vector<std::string>{"render 3", "render 2", "render 1"}));
        // The deletions are logged after the check, and the next round clears the log before it
        // adds its own probes.
        list.DeleteAll();
    }
}

TEST_F(SceneObjectListTest, TheEyeIsReadAtEveryRender)
{
    Add("a", 0);
    Add("b", 10);
    // The list keeps the address of m_eye. At 0 the distances are 0 for a and 10 for b; after the
    // move to 12 they are 12 and 2, so the order flips without a new assignment.
    m_list.m_pEyePosition = m_eye;
    m_list.Render(nullptr);
    m_eye[2] = 12;  // now a is the farther one
    m_list.Render(nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"render b", "render a", "render a", "render b"}));
}

TEST_F(SceneObjectListTest, APendingObjectIsDrawnOnceMoreThenDeleted)
{
    Add("near", 1);
    Add("doomed", 3, true);
    Add("far", 5);
    Add("also doomed", 2, true);
    m_list.m_pEyePosition = m_eye;

    // The flag takes effect after the drawing: all four objects render in the order 5, 3, 2, 1
    // before the first deletion.
    m_list.Render(nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"render far", "render doomed", "render also doomed", "render near",
                                                "delete doomed", "delete also doomed"}));
    // Both collections must lose the two objects, or the next Render would call a deleted one.
    ASSERT_EQ(m_list.m_Objects.size(), 2u);
    EXPECT_EQ(m_list.m_nCount, 2u);

    m_log.clear();
    m_list.Render(nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"render far", "render near"}));
}

// Removing an entry moves the next one into its place, so a sweep that then steps on would miss
// the second of two neighbours. One Render has to remove all three.
TEST_F(SceneObjectListTest, AdjacentPendingObjectsAreDeletedInOneSweep)
{
    Add("first", 1, true);
    Add("second", 2, true);
    Add("kept", 3);
    Add("third", 4, true);
    m_list.m_pEyePosition = m_eye;
    m_list.Render(nullptr);
    ASSERT_EQ(m_list.m_Objects.size(), 1u);
    ASSERT_EQ(m_list.m_nCount, 1u);
    // The survivor must be the same object in both collections.
    EXPECT_EQ(m_list.m_Objects[0], m_list.m_ppItems[0]);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "delete first"), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "delete second"), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "delete third"), 1);
}

TEST_F(SceneObjectListTest, WithoutAnEyeObjectsDrawInInsertionOrderAndStay)
{
    Add("b", 5);
    Add("a", 1, true);
    Add("c", 9);
    // The pending object is drawn in both frames and stays in the list, since the sweep depends on
    // an eye just as the sorting does.
    m_list.Render(nullptr);
    m_list.Render(nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"render b", "render a", "render c", "render b", "render a", "render c"}));
    EXPECT_EQ(m_list.m_Objects.size(), 3u);
}

TEST_F(SceneObjectListTest, AnEmptyListDrawsNothing)
{
    m_list.m_pEyePosition = m_eye;
    EXPECT_EQ(m_list.Render(nullptr), S_OK);
    m_list.m_pEyePosition = nullptr;
    EXPECT_EQ(m_list.Render(nullptr), S_OK);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SceneObjectListTest, RemoveDeletesTheObjectAndReturnsThePositionOfTheNext)
{
    Probe* a = Add("a", 1);
    Probe* b = Add("b", 2);
    Probe* c = Add("c", 3);

    // The result points into the storage of m_Objects, at the element that moved into the gap, so
    // a loop can go on from there. It should be used before the list changes again.
    SceneObjectPosition next = m_list.Remove(b);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(*next, c);
    EXPECT_EQ(m_log, (std::vector<std::string>{"delete b"}));
    EXPECT_EQ(m_list.m_Objects, (std::vector<CSceneObject*>{a, c}));
    ASSERT_EQ(m_list.m_nCount, 2u);
    EXPECT_EQ(m_list.m_ppItems[0], a);
    EXPECT_EQ(m_list.m_ppItems[1], c);

    next = m_list.Remove(c);
    // After the last object the result is one past the end: it can be compared but not
    // dereferenced.
    EXPECT_EQ(next, m_list.m_Objects.data() + m_list.m_Objects.size()) << "the end";
}

TEST_F(SceneObjectListTest, RemoveOfAnUnknownObjectReturnsNullAndChangesNothing)
{
    Add("a", 1);
    // This probe lives on the stack, so an attempt to delete it would be an error in itself; the
    // empty log shows that none was made.
    Probe stranger(m_log, "stranger", 0);
    EXPECT_EQ(m_list.Remove(&stranger), nullptr);
    EXPECT_EQ(m_list.RemoveAt(nullptr), nullptr);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_list.m_Objects.size(), 1u);
    EXPECT_EQ(m_list.m_nCount, 1u);
}

TEST_F(SceneObjectListTest, HooksReachEveryObjectInInsertionOrder)
{
    struct Case {
        // A pointer to member lets one loop run the six hooks, which share a signature.
        HRESULT (CSceneObjectList::*hook)(IDirect3DDevice8*);
        const char* name;
    };
    const Case cases[] = {{&CSceneObjectList::CreateDeviceResources, "create"},
                          {&CSceneObjectList::AttachDeviceResources, "attach"},
                          {&CSceneObjectList::DetachDeviceResources, "detach"},
                          {&CSceneObjectList::ReleaseDeviceResources, "release"},
                          {&CSceneObjectList::Update, "update"},
                          {&CSceneObjectList::Shutdown, "shutdown"}};
    Add("far", 9);
    Add("near", 1);
    m_list.m_pEyePosition = m_eye;
    m_list.Render(nullptr);  // sorts the array; the hooks keep insertion order
    for (const Case& c : cases) {
        m_log.clear();
        // The probes return E_FAIL from each hook, yet the list answers S_OK and goes on to the
        // second object.
        EXPECT_EQ((m_list.*c.hook)(nullptr), S_OK) << c.name;
        EXPECT_EQ(m_log, (std::vector<std::string>{std::string(c.name) + " far", std::string(c.name) + " near"}));
    }
}

TEST_F(SceneObjectListTest, DeleteAllDeletesEveryObject)
{
    Add("a", 1);
    Add("b", 2);
    m_list.DeleteAll();
    // Deletion follows the insertion order. The call in TearDown then finds an empty list.
    EXPECT_EQ(m_log, (std::vector<std::string>{"delete a", "delete b"}));
    EXPECT_TRUE(m_list.m_Objects.empty());
}

// The counter lives outside the object, so it can still be read after the object is gone.
struct Counted {
    explicit Counted(int& deaths) : m_deaths(deaths) {}
    ~Counted() { ++m_deaths; }
    int& m_deaths;
};

TEST(PointerArray, CapacityDoublesAsItemsAreAdded)
{
    CPointerArray<int> array;
    // The items are stack integers, so the array must not delete them.
    array.m_bOwns = 0;
    int items[9];
    // The array grows only when an item no longer fits: the third item takes it from 2 to 4, the
    // fourth still fits, and the ninth takes it from 8 to 16.
    const unsigned capacities[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    EXPECT_EQ(array.m_nCapacity, 1u);
    for (int i = 0; i < 9; ++i) {
        array.Add(&items[i]);
        EXPECT_EQ(array.m_nCount, unsigned(i + 1));
        EXPECT_EQ(array.m_nCapacity, capacities[i]) << "after " << i + 1;
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(array.m_ppItems[i], &items[i]);
}

TEST(PointerArray, RemoveClosesTheGapAndDeletesOnlyWhenOwning)
{
    for (unsigned char owns : {1, 0}) {
        int deaths = 0;
        Counted a(deaths), c(deaths);
        Counted* b = new Counted(deaths);
        {
            CPointerArray<Counted> array;
            array.m_bOwns = owns;
            array.Add(&a);
            array.Add(b);
            array.Add(&c);
            // Removing the middle item moves c from slot 2 to slot 1 and sets the freed slot to
            // null.
            array.Remove(b);
            EXPECT_EQ(deaths, owns ? 1 : 0);
            ASSERT_EQ(array.m_nCount, 2u);
            EXPECT_EQ(array.m_ppItems[1], &c);
            EXPECT_EQ(array.m_ppItems[2], nullptr);
            array.m_bOwns = 0;  // a and c live on the stack
        }
        // An array that doesn't own its items leaves b alive, so the test has to delete it.
        if (!owns)
            delete b;
    }
}

TEST(PointerArray, ClearDeletesOwnedElementsAndOnlyForgetsOthers)
{
    for (unsigned char owns : {1, 0}) {
        int deaths = 0;
        Counted* first = new Counted(deaths);
        Counted* second = new Counted(deaths);
        {
            CPointerArray<Counted> array;
            array.m_bOwns = owns;
            array.Add(first);
            array.Add(second);
            // A null takes up a slot like any other item: the third entry raises the capacity to
            // 4. Clear passes over it without counting a death.
            array.Add(nullptr);
            array.Clear();
            EXPECT_EQ(deaths, owns ? 2 : 0);
            EXPECT_EQ(array.m_nCount, 0u);
            // Clear resets the count and keeps the capacity, so refilling needs no new growth at
            // first.
            EXPECT_EQ(array.m_nCapacity, 4u);
        }
        // The inner scope has ended, so the array's destructor has run. A second deletion would
        // have raised the count above 2.
        EXPECT_EQ(deaths, owns ? 2 : 0) << "the destructor does not delete again";
        if (!owns) {
            delete first;
            delete second;
        }
    }
}

}  // namespace

namespace {

// A null would be dereferenced when Render measures distances, so it must be kept out of both
// collections. Rendering with an eye set shows that none got in.
TEST(SceneObjectList, ANullObjectIsNotAdded)
{
    CSceneObjectList list;
    list.Add(nullptr);
    EXPECT_TRUE(list.m_Objects.empty());
    EXPECT_EQ(list.m_nCount, 0u);
    const float eye[3] = {0, 0, 0};
    list.m_pEyePosition = eye;
    EXPECT_EQ(list.Render(nullptr), S_OK);
}

}  // namespace
