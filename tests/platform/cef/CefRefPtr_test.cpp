#include "CefBase.h"

#include <gtest/gtest.h>

using namespace cef;

namespace {

class Counted : public virtual CefBase {
public:
    explicit Counted(int& alive) : m_alive(alive) { ++m_alive; }
    ~Counted() override { --m_alive; }

private:
    int& m_alive;
};

// A class with its own AddRef and Release (a test double once ended its holds so):
// held by a CefRefPtr it must still be counted, and freed with its last reference.
class OwnRelease : public Counted {
public:
    using Counted::Counted;
    void AddRef() { ++ownCalls; }
    void Release() { ++ownCalls; }
    int ownCalls = 0;
};

TEST(CefRefPtr, FreesTheObjectWithItsLastReferenceWhateverItsClassDeclares)
{
    int alive = 0;
    {
        CefRefPtr<OwnRelease> first = new OwnRelease(alive);
        CefRefPtr<CefBase> asBase = first;
        CefRefPtr<OwnRelease> copy = first;
        CefRefPtr<OwnRelease> moved = std::move(copy);
        EXPECT_EQ(first->GetRefCt(), 3);
        first = nullptr;
        moved = nullptr;
        EXPECT_EQ(alive, 1) << "a reference remains";
        EXPECT_EQ(asBase->GetRefCt(), 1);
        EXPECT_EQ(dynamic_cast<OwnRelease&>(*asBase).ownCalls, 0);
    }
    EXPECT_EQ(alive, 0);

    {
        CefRefPtr<Counted> plain = new Counted(alive);
        plain = new Counted(alive);
        EXPECT_EQ(alive, 1) << "the replaced object is freed";
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
