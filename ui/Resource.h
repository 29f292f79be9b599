// Resource and control identifiers of Tarnquil.
#pragma once

#define IDD_ABOUTBOX          100
#define IDS_ABOUTBOX          101
#define IDD_TARNQUIL_DIALOG   102
#define IDR_MAINFRAME         128

#define IDC_ARCHIVE_PATH      1001
#define IDC_BROWSE_ARCHIVE    1002
#define IDC_EXTRACT           1004
#define IDC_SELECT_ALL        1005
#define IDC_SELECT_NONE       1006
#define IDC_ENTRY_LIST        1007
#define IDC_OPEN_ARCHIVE      1008
#define IDC_CLOSE_ARCHIVE     1009
#define IDC_STATUS            1010
#define IDC_OUTPUT_DIR        1011
#define IDC_BROWSE_OUTPUT     1012
#define IDC_ABOUT             1014
#define IDC_CREDITS           1015

// The system-menu command of the About entry (its low four bits are the system's).
#define IDM_ABOUTBOX          0x0010
