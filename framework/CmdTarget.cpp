#include "framework/CmdTarget.h"

const RoutingTable CCmdTarget::s_routingTable = {nullptr, nullptr, 0};

CCmdTarget::~CCmdTarget() = default;

const RoutingTable* CCmdTarget::GetRoutingTable() const
{
    return &s_routingTable;
}

static bool RowTakes(const RoutingEntry& row, UINT message, WPARAM wParam)
{
    if (row.message != message)
        return false;
    if (message != WM_COMMAND)
        return true;
    return row.notification == HIWORD(wParam) && row.controlId == LOWORD(wParam);
}

const RoutingEntry* FindRoute(const RoutingTable* table, UINT message, WPARAM wParam)
{
    for (; table != nullptr; table = table->base) {
        for (std::size_t i = 0; i < table->count; ++i) {
            if (RowTakes(table->entries[i], message, wParam))
                return &table->entries[i];
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code)
{
    const RoutingEntry* row = FindRoute(GetRoutingTable(), WM_COMMAND, MAKEWPARAM(id, code));
    if (row == nullptr)
        return FALSE;
    Invoke(*row, MAKEWPARAM(id, code), 0);
    return TRUE;
}

LRESULT CCmdTarget::Invoke(const RoutingEntry& entry, WPARAM wParam, LPARAM lParam)
{
    const RouteHandler& handler = entry.handler;
    switch (handler.kind) {
    case HandlerKind::Command:
        (this->*handler.command)();
        return 0;
    case HandlerKind::SysCommand:
        (this->*handler.sysCommand)(static_cast<UINT>(wParam), lParam);
        return 0;
    case HandlerKind::ReturnsIcon:
        return reinterpret_cast<LRESULT>((this->*handler.returnsIcon)());
    }
    return 0;
}
