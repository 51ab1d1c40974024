// The command identifiers, shared by the resource script (menu and accelerators), the code
// and the tests. Plain macros, which the resource compiler reads as well as the C++ compiler.
#pragma once

#define CMD_OPEN 257
#define CMD_PRINT 258
#define CMD_PAGE_SETUP 259
#define CMD_EXIT 260
#define CMD_FIND 513
#define CMD_RELOAD 514
