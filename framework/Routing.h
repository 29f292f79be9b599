#pragma once

#include <windows.h>

#include <cstddef>

class CCmdTarget;

// The handler kinds a routing table can name. Each kind has one signature, written down once
// here; CCmdTarget::Dispatch is the only place that unpacks wParam and lParam for it.
enum class HandlerKind {
    Command,      // void ()                 WM_COMMAND rows and plain messages (WM_PAINT, WM_CLOSE)
    SysCommand,   // void (UINT id, LPARAM)  WM_SYSCOMMAND
    ReturnsIcon,  // HCURSOR ()              WM_QUERYDRAGICON
};

// A handler of any kind, stored as a member of the common base. The union's constructors
// pick the member that matches the handler's signature, so no cast between unrelated
// member-function types is ever needed.
struct RouteHandler {
    using CommandFn = void (CCmdTarget::*)();
    using SysCommandFn = void (CCmdTarget::*)(UINT, LPARAM);
    using ReturnsIconFn = HCURSOR (CCmdTarget::*)();

    template <class T>
    constexpr RouteHandler(void (T::*handler)())
        : kind(HandlerKind::Command), command(static_cast<CommandFn>(handler)) {}
    template <class T>
    constexpr RouteHandler(void (T::*handler)(UINT, LPARAM))
        : kind(HandlerKind::SysCommand), sysCommand(static_cast<SysCommandFn>(handler)) {}
    template <class T>
    constexpr RouteHandler(HCURSOR (T::*handler)())
        : kind(HandlerKind::ReturnsIcon), returnsIcon(static_cast<ReturnsIconFn>(handler)) {}

    HandlerKind kind;
    union {
        CommandFn command;
        SysCommandFn sysCommand;
        ReturnsIconFn returnsIcon;
    };
};

// One row: a message, or (for WM_COMMAND) a notification code and a control id, and the
// member that handles it. Rows of other messages leave notification and control at 0.
struct RoutingEntry {
    UINT message;
    UINT notification;
    UINT controlId;
    RouteHandler handler;
};

// A class's own rows, searched before the rows of the table it points to (its base's).
struct RoutingTable {
    const RoutingTable* base;
    const RoutingEntry* entries;
    std::size_t count;
};

// A table over a class's rows, chained to its base's table. Written next to the rows:
//   const RoutingTable CMyDlg::s_routingTable = RoutingRows(&CDialog::s_routingTable, kRoutes);
template <std::size_t N>
constexpr RoutingTable RoutingRows(const RoutingTable* base, const RoutingEntry (&rows)[N])
{
    return RoutingTable{base, rows, N};
}
