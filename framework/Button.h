#pragma once

#include "framework/Wnd.h"

// A push button; the program only enables and disables it.
class CButton : public CWnd {
};
