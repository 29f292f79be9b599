#pragma once

#include "framework/Routing.h"

#include <windows.h>

// The base of everything that has a routing table: windows and the application object.
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // The routing-table lookup: each class with rows of its own overrides it.
    virtual const RoutingTable* GetRoutingTable() const;

    // Runs the handler of the first row, in this object's table chain, for a command that
    // does not come from a control (WM_COMMAND with no control window). FALSE: no row.
    BOOL OnCmdMsg(UINT id, UINT code);

    static const RoutingTable s_routingTable;

protected:
    // Runs `entry`'s handler on this object with the message's parameters; the result is the
    // handler's (a handle for ReturnsIcon rows), else 0.
    LRESULT Invoke(const RoutingEntry& entry, WPARAM wParam, LPARAM lParam);
};

// The first row of `table` or of the tables it chains to that takes `message`: for
// WM_COMMAND the row's notification and control must match HIWORD and LOWORD of wParam.
const RoutingEntry* FindRoute(const RoutingTable* table, UINT message, WPARAM wParam);
