// Resource and command ids of TarnquilEditor.exe; the end-to-end tests drive it by these.
#pragma once

#define IDR_EDITOR 128          // the icon, the menu and the accelerators
#define IDS_EDITOR_TITLE 57344  // the application's title (AfxMessageBox captions)

#define IDD_NAME_EXISTS 200
#define IDD_SAVE_CHANGES 201
#define IDD_PROGRESS 202

// Controls of the main window.
#define IDC_TOOLBAR 1001
#define IDC_FILTER_LABEL 1002
#define IDC_FILTER 1003
#define IDC_FOLDERS 1004
#define IDC_ENTRIES 1005
#define IDC_STATUS 1006
#define IDC_NOTICE 1007  // above the list: what is wrong with the archive as read
#define IDC_EMPTY_HINT 1008  // over the empty list: how to begin

// The preview pane and its controls.
#define IDC_PREVIEW 1160
#define IDC_PREVIEW_INFO 1161     // what is shown, or why nothing is
#define IDC_PREVIEW_TEXT 1162     // a text or a hex view
#define IDC_PREVIEW_PICTURE 1163  // a picture, at the size it is drawn
#define IDC_PREVIEW_PLAY 1164
#define IDC_PREVIEW_STOP 1165
#define IDC_PREVIEW_SOUND 1166    // what Play and Stop did

// The "name exists" question.
#define IDC_QUESTION 1100
#define IDC_REPLACE 1101
#define IDC_SKIP 1102
#define IDC_REPLACE_ALL 1103
#define IDC_SKIP_ALL 1104
// The unsaved-changes question: IDC_SAVE, IDC_DONT_SAVE and IDCANCEL.
#define IDC_SAVE 1110
#define IDC_DONT_SAVE 1111
// The progress window: its text, its bar and IDCANCEL.
#define IDC_PROGRESS_TEXT 1120
#define IDC_PROGRESS_BAR 1121

// Add Files: the archive's folder the files go into.
#define IDD_ADD_INTO 203
#define IDC_ADD_INTO_FOLDER 1130

// Commands: menus, accelerators, toolbar and context menus.
#define ID_FILE_NEW 40001
#define ID_FILE_OPEN 40002
#define ID_FILE_SAVE 40003
#define ID_FILE_SAVE_AS 40004
#define ID_FILE_EXIT 40005
#define ID_FILE_RECENT_FIRST 40010  // up to ID_FILE_RECENT_FIRST + 7
#define ID_EDIT_UNDO 40101
#define ID_EDIT_REDO 40102
#define ID_EDIT_ADD_FILES 40103
#define ID_EDIT_ADD_FOLDER 40104
#define ID_EDIT_REPLACE 40105
#define ID_EDIT_DELETE 40106
#define ID_EDIT_RENAME 40107
#define ID_EDIT_NEW_FOLDER 40108
#define ID_EDIT_COMPRESS 40109
#define ID_EDIT_SELECT_ALL 40110
#define ID_EDIT_FIND 40111
#define ID_VIEW_REFRESH 40201
#define ID_VIEW_PREVIEW 40210
#define ID_EXTRACT_SELECTED 40301
#define ID_EXTRACT_FOLDER 40302
#define ID_EXTRACT_ALL 40303
#define ID_EXTRACT_UNPACK 40304
#define ID_HELP_ABOUT 40401

// Search in contents, opening an entry in its own program, dragging entries out.
#define IDD_SEARCH 210
#define IDC_SEARCH_PATTERN 1200
#define IDC_SEARCH_REGEX 1201
#define IDC_SEARCH_CASE 1202
#define IDC_SEARCH_SHOWN 1203
#define IDC_SEARCH_CANCEL 1204
#define IDC_SEARCH_STATUS 1205
#define IDC_SEARCH_RESULTS 1206
#define IDC_SEARCH_LABEL 1207
#define ID_EDIT_SEARCH 40501
#define ID_EDIT_OPEN_ENTRY 40502
#define ID_EDIT_OPEN_WITH 40503
