// The busy cursor: nested begins, and the last end restores what was shown before.

#include "framework/WaitCursor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// With a null instance this loads the shared system cursor, whose handle is the same each time, so
// handles can be compared.
HCURSOR Standard(LPCSTR id)
{
    return LoadCursorA(nullptr, id);
}

TEST(WaitCursorTest, NestedBeginsEndWithTheCursorShownBefore)
{
    SetCursor(Standard(IDC_CROSS));
    AfxBeginWaitCursor();
    EXPECT_EQ(GetCursor(), Standard(IDC_WAIT));
    EXPECT_TRUE(AfxIsWaitCursorShown());
    AfxBeginWaitCursor();
    EXPECT_EQ(GetCursor(), Standard(IDC_WAIT));
    // Two begins are open; this end leaves one, and only the next one restores the cross.
    AfxEndWaitCursor();
    EXPECT_EQ(GetCursor(), Standard(IDC_WAIT)) << "the first end must not restore";
    EXPECT_TRUE(AfxIsWaitCursorShown());
    AfxEndWaitCursor();
    EXPECT_EQ(GetCursor(), Standard(IDC_CROSS));
    EXPECT_FALSE(AfxIsWaitCursorShown());
}

TEST(WaitCursorTest, EndWithoutBeginChangesNothing)
{
    SetCursor(Standard(IDC_IBEAM));
    AfxEndWaitCursor();
    EXPECT_EQ(GetCursor(), Standard(IDC_IBEAM));
    // A full pair after the unmatched end must still lead back to the I-beam.
    AfxBeginWaitCursor();
    AfxEndWaitCursor();
    EXPECT_EQ(GetCursor(), Standard(IDC_IBEAM));
}

TEST(WaitCursorTest, ScopedBusyCursorEndsWhenAnErrorLeaves)
{
    SetCursor(Standard(IDC_ARROW));
    try {
        CWaitCursor busy;
        EXPECT_EQ(GetCursor(), Standard(IDC_WAIT));
        SetCursor(Standard(IDC_ARROW));  // as a message box would
        // Shows the busy cursor again without opening another begin, so the single destructor call
        // is enough to end it.
        busy.Restore();
        EXPECT_EQ(GetCursor(), Standard(IDC_WAIT));
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding destroyed the busy object before the handler ran, which restored the arrow.
    EXPECT_EQ(GetCursor(), Standard(IDC_ARROW));
    EXPECT_FALSE(AfxIsWaitCursorShown());
}

}  // namespace
