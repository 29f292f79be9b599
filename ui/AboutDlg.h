#pragma once

#include "framework/Dialog.h"

#include <string>

// The About box (dialog 100): icon, version line, a second line and the credits.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    const RoutingTable* GetRoutingTable() const override;

    static const RoutingTable s_routingTable;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    std::string m_strCredits;
};
