// Driving the common dialogs this thread opens, the way Wine's own dialog tests do it: a CBT
// hook sees each dialog box activated, and a timer then answers it from within the dialog's
// own message loop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct DialogAnswer {
    std::string typed; // typed into the dialog's first edit box first, unless empty
    int button;        // then pressed: IDOK or IDCANCEL
};

// "open", "print", "find" or "other", told by the standard control identifiers of the common
// dialogs' templates (dlgs.h): the Open dialog's file name box cmb13, the print dialog's
// printer box cmb4, the find dialog's find-what box edt1.
std::string dialog_kind(HWND dialog);

// From now on the n-th dialog box this thread shows gets answers[n]; any further one is
// cancelled.
void answer_dialogs(const std::vector<DialogAnswer>& answers);

// The kinds of the dialog boxes answered so far, in order.
std::vector<std::string> answered_dialogs();

// Their captions and the texts of their static controls (a message box's message), in order.
std::vector<std::string> answered_captions();
std::vector<std::string> answered_texts();

// Stops answering; the kinds of the dialog boxes answered, in order.
std::vector<std::string> stop_answering_dialogs();

// Whether Wine names a default printer: without one the print command opens no dialog.
bool has_default_printer();
