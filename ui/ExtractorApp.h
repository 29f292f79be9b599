#pragma once

#include "framework/WinApp.h"

// The application: runs the main window modally and ends when it ends.
class CExtractorApp : public CWinApp {
public:
    CExtractorApp();
    ~CExtractorApp() override;

    const RoutingTable* GetRoutingTable() const override;
    BOOL InitInstance() override;

    static const RoutingTable s_routingTable;

private:
    static const RoutingEntry kRoutes[];
};
